#!/usr/bin/env python3
"""Writes data/RENTABLA.rows from the objective-estimation figures of the
tax year (activities.tsv, modules.tsv, agrarian.tsv in the folder given).

Run again when the figures change:
    tools/mkdeliv/rentabla_rows.py FOLDER > data/RENTABLA.rows

Rows "3": one per stored epigraph key of each activity, in the order of
activities.tsv (an epigraph with two activities keeps the first listed
first, the one a first-match lookup reaches); module k's short name and
yield per unit in fields 3 + k and 10 + k (0 = no module k).  Rows "7": the
17 agrarian product groups in their order, index and index with
transformation in fields 11 and 12.
"""
import csv
import sys

SHORT = {
    "Personal asalariado": "PERS.ASALARIAD",
    "Personal no asalariado": "PERS.NO ASALAR",
    "Personal asalariado de fabricación": "P.ASAL.FABRIC.",
    "Resto personal asalariado": "RESTO P. ASAL",
    "Consumo de energía eléctrica": "CONSUMO ENERG.",
    "Potencia eléctrica": "POTENCIA ELECT",
    "Potencia fiscal vehículo": "POT.FISCAL VEH",
    "Superficie del local": "SUPERF. LOCAL",
    "Superficie local independiente": "SUP.LOC.INDEP.",
    "Superficie local no independiente": "SUP.LOC.NO IND",
    "Superficie del local de fabricación": "SUP.LOC.FABRIC",
    "Resto superficie local independiente": "RESTO SUP.IND.",
    "Resto superficie local no independiente": "RESTO SUP.NOIN",
    "Superficie del horno": "SUPERF. HORNO",
    "Mesas": "MESAS",
    "Longitud de barra": "LONGITUD BARRA",
    "Máquinas tipo A": "MAQ. TIPO A",
    "Máquinas tipo B": "MAQ. TIPO B",
    "Número de plazas": "NUM. PLAZAS",
    "Número de asientos": "NUM. ASIENTOS",
    "Número de vehículos": "NUM. VEHICULOS",
    "Distancia recorrida": "DISTANCIA KM",
    "Carga vehículos": "CARGA VEHIC.",
    "Carga elementos de transporte": "CARGA ELEM.TR.",
    "Bateas": "BATEAS",
}
# Taxis have no excess threshold: a yield no activity reaches.
NO_EXCESS = "99999.99"


def rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def main(folder):
    modules = {}
    for m in rows(folder + "/modules.tsv"):
        modules.setdefault((m["epigraph"], m["activity"]), []).append(m)
    out = [
        "# RENTABLA rows, written by tools/mkdeliv/rentabla_rows.py; values in field order:",
        "# CLAVE|IAE|CON2|MODULO1..MODULO7|RENDIM1..RENDIM7|EXCESO",
    ]
    for a in rows(folder + "/activities.tsv"):
        mods = modules[(a["epigraph"], a["activity"])]
        names = [""] * 7
        yields = ["0.00"] * 7
        for m in mods:
            k = int(m["module_no"]) - 1
            names[k] = SHORT[m["definition"]]
            yields[k] = m["yield_per_unit"]
        con2 = "RESTO P. ASAL" if "RESTO P. ASAL" in names else ""
        exceso = NO_EXCESS if a["exceso"] == "none" else a["exceso"]
        out.append("# " + a["epigraph"] + " " + a["activity"])
        for key in a["keys"].split(","):
            out.append("|".join(["3", key.strip(), con2] + names + yields + [exceso]))
    out.append("# Agrarian product groups: index, index with transformation")
    for g in rows(folder + "/agrarian.tsv"):
        out.append("# " + g["row"] + " " + g["product_group"])
        out.append("|".join(["7", "", ""] + [""] * 7 + [g["index"], g["index_transformation"]] + ["0.00"] * 5 + [""]))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
