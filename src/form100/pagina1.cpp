// Page 1 of form 100: records 01 (identification, address, dwellings,
// spouse, signature, account, result) and 02 (family members).
#include <array>

#include "registros/cuentabanco.h"
#include "registros/renta14.h"
#include "families/lista14.h"
#include "form100/paginas.h"
#include "kit/areas.h"
#include "platform/dbf.h"
#include "platform/text.h"
#include "registros/clases.h"

namespace qdx {

namespace {

// A LISTA14 record as it stood when it was read: page 1 reads the family
// record and the return's record side by side.
struct Registro {
    const WorkArea* a = nullptr;
    std::string rec;
    // Copies the area's current record, so a Registro keeps reading the record it was built on
    // after the area moves to another record.
    explicit Registro(const WorkArea& w) : a(&w), rec(w.record()) {}
    std::string c(std::string_view campo) const { return readChar(a->field(campo), rec); }
    Num n(std::string_view campo) const { return readNumeric(a->field(campo), rec); }
    Date d(std::string_view campo) const { return readDate(a->field(campo), rec); }
};

// A name split into first surname, second surname and given name: the
// first two words are the surnames and the rest the given name; with two
// words the second is the given name.
std::array<std::string, 3> partesNombre(std::string_view nombre) {
    // Example: "GARCIA LOPEZ JUAN" gives "GARCIA ", "LOPEZ " and "JUAN", with the surnames keeping
    // their trailing blank; "GARCIA JUAN" gives "GARCIA ", "" and "JUAN"; a single word becomes
    // the first surname alone.
    const std::string t = trim(nombre);
    const std::size_t b1 = t.find(' ');
    if (b1 == std::string::npos) return {t, "", ""};
    const std::size_t b2 = t.find(' ', b1 + 1);
    const std::string primero = t.substr(0, b1 + 1);
    if (b2 == std::string::npos) return {primero, "", t.substr(b1 + 1)};
    const std::string segundo = t.substr(b1 + 1, b2 - b1);
    const std::string resto = t.substr(b2 + 1);
    if (isBlank(resto)) return {primero, "", segundo};
    return {primero, segundo, resto};
}

void nombre(Escritor& e, std::string_view n) {
    // Writes three 15-character fields in the order first surname, second surname, given name.
    for (const std::string& p : partesNombre(n)) e.texto(p, 15, true);
}

// A disability code "1" to "3", else "0".
std::string discapacidad(std::string_view c) {
    const std::string t = trim(c);
    // Trims the code first, so " 2" passes; a blank or any other code gives "0".
    return t == "1" || t == "2" || t == "3" ? t : "0";
}

// Zeros on the left of a trimmed tax number; blanks when empty.
std::string nif(std::string_view t) { return isBlank(t) ? "" : nifCeros(t); }

// A field of blanks or zeros: the domestic address block without content.
void bloqueVacio(Escritor& e, std::initializer_list<std::pair<char, int>> piezas) {
    // Each pair is (fill, width): a '0' piece is written as a zero integer of that width, any
    // other fill as blanks.
    for (auto [c, n] : piezas) {
        if (c == '0')
            e.entero(Num(), n);
        else
            e.texto("", n);
    }
}

void direccionVacia(Escritor& e) {
    // The widths add up to 245, the domestic part of the 582-character address block.
    bloqueVacio(e, {{' ', 5}, {'0', 5}, {' ', 53}, {'0', 5}, {' ', 88}, {'0', 10}, {' ', 30}, {'0', 2}, {' ', 20},
                    {'0', 27}});
}

Num valorTexto(std::string_view t) { return Num::val(trim(t)); }

// The address block of the family record (582 characters).
void direccion(Escritor& e, const Registro& f, bool extranjera, std::string_view pais) {
    if (extranjera) {
        direccionVacia(e);
        std::string calle;
        // Foreign street: the six parts that are not blank, trimmed and joined with single spaces.
        for (const char* c : {"CODIGVIA", "NOMBRVIA", "NUMERVIA", "ESCALVIA", "PISOVIA", "PUERTVIA"}) {
            const std::string p = trim(f.c(c));
            if (p.empty()) continue;
            if (!calle.empty()) calle += ' ';
            calle += p;
        }
        // The foreign part is 50+40+30+100+10+30+30+2+45 = 337 characters, so with the empty 245
        // it gives the 582 of the block.
        e.texto(calle, 50);
        e.texto("", 40);
        e.texto(f.c("MUNIC").substr(0, 17), 30);
        e.texto("", 100);
        e.texto(f.c("CODIGPOS"), 10);
        e.texto(f.c("PROVI").substr(0, 13), 30);
        e.texto("", 30);
        e.texto(pais, 2);
        e.texto("", 45);
        return;
    }
    e.texto(f.c("CODIGVIA"), 5);
    e.texto("00000", 5);
    e.texto(f.c("NOMBRVIA"), 50);
    // Domestic number type: a positive value gives "NUM" with that figure; "K" followed by a digit
    // in the second or third character gives "KM " with the number from there (e.g. "KM12" reads
    // 12); a leading "S" gives "S/N"; anything else gives "OTR" with a zero figure.
    const std::string numero = trim(f.c("NUMERVIA"));
    const Num valor = valorTexto(numero);
    std::string clase = "OTR";
    Num cifra;
    // The positive-value test comes first, so a number that reads above zero is never classed as
    // KM or S/N.
    if (valor.sign() > 0) {
        clase = "NUM";
        cifra = valor;
    } else if (numero.starts_with('K')) {
        clase = "KM ";
        for (std::size_t i : {1u, 2u})
            if (numero.size() > i && numero[i] >= '1' && numero[i] <= '9') {
                cifra = Num::val(numero.substr(i));
                break;
            }
    } else if (numero.starts_with('S')) {
        clase = "S/N";
    }
    e.texto(clase, 3);
    e.codigo(cifra, 5);
    std::string calificador;
    if (numero.size() >= 2) {
        // The qualifier comes from the second-to-last character; a number shorter than two
        // characters gets a blank qualifier.
        switch (numero[numero.size() - 2]) {
            case 'B': calificador = "BIS"; break;
            case 'D': calificador = "DUP"; break;
            case 'M': calificador = "MOD"; break;
            case 'A': calificador = "ANT"; break;
            default: break;
        }
    }
    e.texto(calificador, 3);
    e.texto("", 6);
    e.texto(padRight(f.c("ESCALVIA"), 3) + padRight(f.c("PISOVIA"), 3) + padRight(f.c("PUERTVIA"), 3), 9);
    // The domestic fields come to 245 characters, and these 70 blanks plus the 337 at the end keep
    // the block at 582, the same as the foreign branch.
    e.texto("", 70);
    e.entero(valorTexto(f.c("CODIGPOS")), 5);
    e.texto("00000", 5);
    e.texto(f.c("MUNIC").substr(0, 17), 30);
    // The province code is the first two characters of the postal code.
    e.entero(valorTexto(f.c("CODIGPOS").substr(0, 2)), 2);
    e.texto(f.c("PROVI").substr(0, 13), 20);
    std::string tel;
    // Removes every blank from the telephone; a number starting with '9' goes to the first 9-digit
    // field, any other non-empty number to the second, and the third field is always zero.
    for (char c : trim(f.c("TELEFONO")))
        if (c != ' ') tel += c;
    const Num t = valorTexto(tel);
    e.entero(tel.starts_with('9') ? t : Num(), 9);
    e.entero(!tel.empty() && !tel.starts_with('9') ? t : Num(), 9);
    e.entero(Num(), 9);
    e.texto("", 337);
}

// The eight dwelling slots and the landlord they name.
void viviendas(Escritor& e, std::string& nifArrendador, std::string& otraId) {
    // A joint return or a return of member 1 or 2 reads the dwellings of declarants "012"; any
    // other member reads only its own digit.
    const std::string declarantes = std::string_view("012").find(e.d().MDECLAR) != std::string_view::npos
                                        ? std::string("012")
                                        : e.d().MDECLAR;
    e.q.db.select(kAreaRenta14);
    F_IMPRLIN(e.q, e.r, declarantes, "B ", 6, "2", "", 1);
    // There are eight slots but only the first six can be loaded; each slot is 32 characters, and
    // an empty one writes "4" in the first slot and "0" in the others.
    for (int k = 1; k <= 8; ++k) {
        const bool cargada = k <= 6 && e.r.A_REGIM[k] == "B ";
        if (!cargada) {
            e.texto(k == 1 ? "4" : "0", 1);
            e.entero(Num(), 11);
            e.texto("", 20);
            continue;
        }
        const std::string& dueno = e.r.A_DECLA[k];
        e.entero(e.campo(k, 6), 1);
        // The ownership percentage comes from field 4 when it is above zero, otherwise from field
        // 23.
        const Num p = e.campo(k, 4).sign() > 0 ? e.campo(k, 4) : e.campo(k, 23);
        Num p1, p2;
        // The return's own share applies when the owner equals MDECLAR's digit plus one (MDECLAR
        // "1" matches "2"), or when the owner is "2" in a joint return.
        const bool propio = dueno == std::to_string(e.d().MDECLAR.empty() ? 0 : e.d().MDECLAR[0] - '0' + 1) ||
                            (e.conjunta() && dueno == "2");
        // Owner "1" splits the percentage evenly: 100 gives 50 in each column, written as 5000
        // after the multiplication by 100.
        if (dueno == "1")
            p1 = p2 = round2(p * Num::ratio(1, 2));
        else if (propio)
            p1 = p;
        else
            p2 = p;
        e.entero(p1 * Num(100), 5);
        e.entero(p2 * Num(100), 5);
        e.entero(e.campo(k, 7), 1);
        // The cadastral reference is written only when field 7 is below 3.
        e.texto(e.campo(k, 7) < Num(3) ? referenciaCatastral(e.r.A_CLAVE[k], e.r.A_TEXTO[k]) : "", 20);
        if (e.campo(k, 6) == Num(3)) {
            // The first slot with field 6 equal to 3 supplies the landlord's tax number
            // (characters 61-70); the other identification (characters 23-42) is taken only while
            // no tax number has been found.
            if (isBlank(nifArrendador)) nifArrendador = e.texto(k, 61, 70);
            if (isBlank(nifArrendador) && isBlank(otraId)) otraId = e.texto(k, 23, 42);
        }
    }
}

// ---- Record 02 ---------------------------------------------------------

// A person of the family record (a child or another relative).
struct Persona {
    int slot = 0;
    std::string dni, nombre, fam, dis, con;
    Date nac, ado, fal;
    Num red;
    bool hijo = true;
};

// With ascendientes false this returns the children, then the other relatives whose FAM is not
// "5"; with it true it returns only the other relatives whose FAM is "5".
std::vector<Persona> personas(const Registro& f, bool ascendientes) {
    std::vector<Persona> v;
    if (!ascendientes)
        for (int n = 1; n <= lista::kHijos; ++n) {
            Persona p;
            const auto h = [&](std::string_view s) { return lista::campoHijo(n, s); };
            p.nombre = f.c(h("NOM"));
            p.con = trim(f.c(h("CON")));
            // A blank name or CON "-" leaves the person out.
            if (isBlank(p.nombre) || p.con == "-") continue;
            p.dni = f.c(h("DNI"));
            p.fam = trim(f.c(h("FAM")));
            p.dis = f.c(h("DIS"));
            p.nac = f.d(h("NAC"));
            p.ado = f.d(h("ADO"));
            p.fal = f.d(h("FAL"));
            v.push_back(p);
        }
    for (int n = 1; n <= lista::kOtros; ++n) {
        Persona p;
        p.hijo = false;
        const auto o = [&](std::string_view s) { return lista::campoOtro(n, s); };
        p.nombre = f.c(o("NOM"));
        p.con = trim(f.c(o("CON")));
        p.fam = trim(f.c(o("FAM")));
        if (isBlank(p.nombre) || p.con == "-" || (p.fam == "5") != ascendientes) continue;
        p.dni = f.c(o("DNI"));
        p.dis = f.c(o("DIS"));
        p.nac = f.d(o("NAC"));
        p.ado = f.d(o("ADO"));
        p.fal = f.d(o("FAL"));
        p.red = f.n(o("RED"));
        v.push_back(p);
    }
    return v;
}

bool relacionLejana(std::string_view fam) { return fam == "3" || fam == "4" || fam == "6" || fam == "7"; }

// A distant relation (FAM 3, 4, 6 or 7) uses codes 3/4 instead of 1/2; member 2's return swaps
// them, so FAM "3" with CON "1" under declarant "2" gives "4".
std::string codigoVinculo(const Persona& p, bool sinConyuge, std::string_view declar) {
    const bool lejana = relacionLejana(p.fam);
    const std::string primero = lejana ? "3" : "1", segundo = lejana ? "4" : "2";
    if (sinConyuge) return primero;
    if (declar == "0" || declar == "1") return p.con == "1" ? primero : p.con == "2" ? segundo : "";
    if (declar == "2") return p.con == "1" ? segundo : p.con == "2" ? primero : "";
    return "";
}

void IMPR1B(Escritor& e, const Registro& f, const Registro& decl, bool paraFamilia) {
    const std::string& md = e.d().MDECLAR;
    const bool sinConyuge = isBlank(f.c("CONYUCLA"));
    std::vector<Persona> ps = paraFamilia ? personas(f, false) : std::vector<Persona>{};
    // Record 02 has twelve 68-character person slots; people beyond the twelfth are dropped, and
    // empty slots are written as 49 blanks, 17 zeros and 2 blanks.
    if (ps.size() > 12) ps.resize(12);
    bool tutor = false;
    std::vector<std::pair<int, Date>> fallecidos;
    for (std::size_t i = 0; i < 12; ++i) {
        if (i >= ps.size()) {
            e.texto("", 49);
            e.entero(Num(), 17);
            e.texto("", 2);
            continue;
        }
        const Persona& p = ps[i];
        const std::string dni = trim(p.dni);
        e.texto(dni.empty() || dni.starts_with("NO") ? "" : nifCeros(dni), 9);
        e.texto(p.nombre, 40, true);
        e.fecha(p.nac);
        e.fecha(p.ado);
        e.texto(discapacidad(p.dis), 1);
        const std::string vinculo = codigoVinculo(p, sinConyuge, md);
        e.texto(vinculo, 1);
        const bool sinRelacion = p.fam == "0" || p.fam == "6" || p.fam == "7" ||
                                 ((p.fam == "3" || p.fam == "4") && !sinConyuge);
        e.texto(sinRelacion ? "" : p.fam, 1);
        if (relacionLejana(p.fam) && (sinConyuge || p.con == "1" || p.con == "2")) tutor = true;
        // Keeps the first two deceased persons with their 1-based slot number; they are written
        // after the loop as two slot/date pairs.
        if (!p.fal.isEmpty() && fallecidos.size() < 2) fallecidos.emplace_back(static_cast<int>(i) + 1, p.fal);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        e.entero(i < fallecidos.size() ? Num(fallecidos[i].first) : Num(), 2);
        e.fecha(i < fallecidos.size() ? fallecidos[i].second : Date());
    }
    // The children's tax numbers of a joint return: those with a return of
    // their own, at most four.
    int nifs = 0;
    // Only a joint return lists children whose CLA is "+", at most four; the rest of the four
    // 9-character fields are blanks.
    if (md == "0")
        for (int n = 1; n <= lista::kHijos && nifs < 4; ++n)
            if (trim(f.c(lista::campoHijo(n, "CLA"))) == "+") {
                e.texto(nifCeros(f.c(lista::campoHijo(n, "DNI"))), 9);
                ++nifs;
            }
    for (; nifs < 4; ++nifs) e.texto("", 9);
    const std::string custodio = trim(f.c("CUSTODNIF"));
    // The custodian block is filled only when a distant relative set `tutor`; "NO TIENE" writes a
    // blank tax number.
    if (tutor) {
        e.texto(custodio.empty() || custodio == "NO TIENE" ? "" : nifCeros(custodio), 9);
        e.texto(f.c("CUSTODNOM"), 40);
        e.texto(isBlank(f.c("CUSTODNOM")) ? "0" : "1", 1);
    } else {
        e.texto("", 49);
        e.texto("0", 1);
    }
    e.texto("", 24);
    // Ascendants: every one in a joint return, those living with the
    // return's person in an individual one; at most four.
    std::vector<Persona> as = paraFamilia ? personas(f, true) : std::vector<Persona>{};
    std::size_t escritos = 0;
    for (const Persona& p : as) {
        if (escritos == 4) break;
        // In a member's return only ascendants whose CON equals that member's digit are written.
        if (md != "0" && p.con != md) continue;
        e.texto(nifCeros(p.dni), 9);
        e.texto(p.nombre, 40, true);
        e.fecha(p.nac);
        e.texto(discapacidad(p.dis), 1);
        std::string vinculo;
        if (md == "0" || md == "1") vinculo = p.con == "1" ? "1" : p.con == "2" ? "2" : "";
        else if (md == "2") vinculo = p.con == "1" ? "2" : p.con == "2" ? "1" : "";
        e.texto(vinculo, 1);
        // A positive RED is written plus one, so 1 becomes 2.
        if (p.red.sign() > 0)
            e.entero(p.red + Num(1), 1);
        else
            e.texto("", 1);
        ++escritos;
    }
    for (; escritos < 4; ++escritos) {
        e.texto("", 49);
        e.entero(Num(), 9);
        e.texto("", 2);
    }
    const Date periodo = f.d("PERIODO");
    // The period date is written only when it falls before 31 December 2014.
    e.fecha(!periodo.isEmpty() && periodo < Date::fromYmd(2014, 12, 31) ? periodo : Date());
    e.texto(trim(f.c("ELEDECLAR")) == "C" ? "2" : "1", 1);
    // A return of member 2 takes the community from its own record; every other return takes it
    // from the family record.
    e.entero(md == "2" ? decl.n("COMUNIDAD") : f.n("COMUNIDAD"), 2);
    const std::string asi = trim(f.c("DECLAASI"));
    e.texto(asi == "1" || asi == "+" ? "X " : asi == "2" ? " X" : asi == "3" ? "XX" : "  ", 2);
    e.texto("0", 1);
    // The complementary code from the double-taxation elements.
    std::string c;
    WorkArea& r = e.q.db.area(kAreaRenta14);
    const int familia = e.d().familia.numero();
    const std::string codigos = md == "0" ? "123" : "1234";
    // Walks the "DC" elements: a joint return by print order accepts codes 1-3, a member's return
    // by section accepts 1-4, and the code is character 33 of TEXTO.
    recorreClave(r, md == "0" ? kOrdenImpresion : kOrdenSeccion,
                 md == "0" ? claveFamiliaSeccion(familia, "DC") : claveGrupo(familia, md[0] - '0', "DC"),
                 [&](WorkArea& w) {
                     const std::string t = w.getC("TEXTO");
                     const char x = t.size() >= 33 ? t[32] : ' ';
                     if (x == ' ' || codigos.find(x) == std::string::npos) return true;
                     // "1" overrides any other code; otherwise the first other code found is kept,
                     // so codes 2 then 3 give "2".
                     if (x == '1') c = "1";
                     else if (c.empty()) c = std::string(1, x);
                     return true;
                 });
    const Num cuota = decl.n("CUOTA");
    // Five flags: code 1, code 2, any code with a negative CUOTA, code 4, and code 3 with a CUOTA
    // that is not negative; for example c "3" with CUOTA -50 gives 0 0 1 0 0.
    for (bool b : {c == "1", c == "2", !c.empty() && cuota.sign() < 0, c == "4", c == "3" && cuota.sign() >= 0})
        e.texto(b ? "1" : "0", 1);
}

}  // namespace

void IMPR1(Qdx& q, HojaRenta& h) {
    Escritor e(q, h);
    const std::string& md = h.d.MDECLAR;
    const bool deLaPareja = md == "0" || md == "1" || md == "2";
    const RegistrosDeclaracion reg = registrosDeclaracion(e);
    WorkArea& l = q.db.area(kAreaLista);
    // `f` holds the family record; for a member's return the area then moves to the member's
    // record, which becomes `decl`, and afterwards goes back to the family record.
    l.go(h.d.familia.MREGISLIS);
    const Registro f(l);
    if (md != "0") lista::buscaMiembro(l, h.d.familia.MREGISLIS, md[0] - '0');
    const Registro decl(l);
    l.go(h.d.familia.MREGISLIS);

    // Identification.
    e.texto(nifCeros(decl.c("DECLADNI")), 9);
    nombre(e, decl.c("DECLANOM"));
    e.texto(trim(decl.c("DECLASEX")) == "1" ? "H" : "M", 1);
    std::string civil = "1";
    if (deLaPareja) {
        const std::string regimen = trim(f.c("REGIMMAT"));
        // A family with a spouse gives "2", otherwise REGIMMAT 3 or 4; members outside 0-2 always
        // get "1".
        civil = !isBlank(f.c("CONYUCLA")) ? "2" : regimen == "3" ? "3" : regimen == "4" ? "4" : "1";
    }
    e.texto(civil, 1);
    e.fecha(decl.d("DECLANAC"));
    e.texto(discapacidad(decl.c("DECLADIS")), 1);
    e.texto(trim(decl.c("DECLACAM")) == "+" ? "1" : "0", 1);
    const std::string pais = trim(decl.c("DECLAPAIC"));
    // A non-blank country in DECLAPAIC makes the address foreign.
    direccion(e, f, !pais.empty(), pais);

    // Dwellings and the landlord.
    std::string nifArrendador, otraId;
    viviendas(e, nifArrendador, otraId);
    e.texto(isBlank(nifArrendador) ? "" : nifCeros(nifArrendador), 9);
    e.texto(otraId, 20);

    // The spouse, as the return's record holds it.
    const bool conConyuge = !isBlank(decl.c("CONYUCLA"));
    e.texto(nif(decl.c("CONYUDNI")), 9);
    nombre(e, decl.c("CONYUNOM"));
    e.texto(!conConyuge ? "" : trim(decl.c("CONYUSEX")) == "1" ? "H" : "M", 1);
    e.fecha(conConyuge ? decl.d("CONYUNAC") : Date());
    e.texto(discapacidad(decl.c("CONYUDIS")), 1);
    e.texto(deLaPareja && !isBlank(f.c("CONYUPAIC")) ? "1" : "0", 1);
    // A couple's return reads CONYUCAM from the family record, any other return from its own
    // record.
    e.texto(trim((deLaPareja ? f : decl).c("CONYUCAM")) == "+" ? "1" : "0", 1);
    // The spouse's address is never filled: the empty 245-character domestic part, 290 blanks, the
    // country code, then 57 blanks.
    direccionVacia(e);
    bloqueVacio(e, {{' ', 290}});
    e.texto(trim(decl.c("CONYUPAIC")), 2);
    bloqueVacio(e, {{' ', 45}, {' ', 12}});

    // Representative, signature, account and result.
    e.texto(nif(f.c("REPRESDNI")), 9);
    e.texto(f.c("REPRESNOM"), 32);
    e.texto(f.c("MUNIC").substr(0, 18), 20);
    const Date firma = q.MFECHA;
    // An empty signature date writes blank day and year fields.
    e.texto(firma.isEmpty() ? "" : strZero(firma.day(), 2), 2);
    e.texto(firma.monthName(), 10);
    e.texto(firma.isEmpty() ? "" : strZero(firma.year(), 4), 4);
    // The account is written as "ES" followed by the account and ten blanks, inside 34 characters.
    e.texto(isBlank(reg.cuenta) ? "" : "ES" + reg.cuenta + std::string(10, ' '), 34);
    e.texto("0000000000000", 13);
    e.texto("", 21);
    Num resultado = reg.cuota;
    // With compensation the other return's quota is added, but a sign change gives zero: 300 with
    // -500 gives 0, while -100 with 40 stays -60.
    if (reg.compensa) {
        resultado += reg.cuotaOtro;
        if (reg.cuota.sign() > 0 && resultado.sign() < 0) resultado = Num();
        if (reg.cuota.sign() <= 0 && resultado.sign() > 0) resultado = Num();
    }
    e.importe(resultado);
    const bool fracciona = trim(reg.fraccionar) == "+";
    // A positive quota paid in instalments writes "11" with an account and "10" without one;
    // anything else writes "00".
    e.texto(reg.cuota.sign() > 0 && fracciona ? (isBlank(reg.cuenta) ? "10" : "11") : "00", 2);
    e.texto(reg.cuota.sign() < 0 && trim(reg.fraccionar) == "-" ? "1" : "0", 1);
    e.texto((md == "1" || md == "2") && trim(f.c("SUSPENDE")) == "+" ? "1" : "0", 1);
    e.texto(q.mem.MMEMREFER == "+" ? h.d.M_DISCO : "", 20);
    e.texto("", 13);

    // Record 02.
    e.literal("</T10001>\r\n<T10002> ");
    IMPR1B(e, f, decl, deLaPareja);
    // Leaves kAreaRenta14 as the selected area when the writer returns.
    q.db.select(kAreaRenta14);
}

}  // namespace qdx
