// Help texts of the person fields that both cover screens show: the tax
// number, the disability degree and the residence in Ceuta or Melilla.
#pragma once

namespace qdx {

inline constexpr const char* kAyudaNif = ". Cálculo Automático del N.I.F.";
inline constexpr const char* kAyudaDis = "Disminuido: [1] >=33% y <65% /[2] Como 1 desplaz.asistido /[3] >=65%+Judic.";
inline constexpr const char* kAyudaCeu = "Residente en Ceuta/Melilla : [1] <5 años /[2] >=5 años";

}  // namespace qdx
