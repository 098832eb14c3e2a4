# bound: sincos_reduce_ph
# assumes: sincos_pio128_dd <= 0x1.f2p-116
#
# Payne-Hanek reduction of the fast path (reduce_payne_hanek_fast in
# elementary_sincos.cpp), |x| >= 1600: the absolute error dlt of rh + rl
# against F pi/128, F = x 128/pi - k, |F| <= 1/2.
# Facts of the integer arithmetic (see the code's comment):
#   f, the 128 fraction bits kept, is within 2^-127 of F (truncation below
#   2^-128, the words of 2/pi left out below 2^-131);
#   dh + dl = f - etr, 0 <= etr < 2^-106 |f| (f's leading 106 bits), with
#   |dh| <= 1/2 and |dl| <= 2^-53 |dh|.
# Then p0h + p0l = dh Ph exactly (mul_exact), plo = RN(p0l + RN(RN(dh Pl) +
# RN(dl Ph))) (dl Pl, below 2^-114, left out), and fast_two_sum(p0h, plo) = rh + rl exactly; pi/128 = Ph + Pl
# + epi (sincos_reduce.sollya). The sign applied afterwards changes nothing.
@rnd = float<ieee_64, ne>;
Ph = 0x1.921fb54442d18p-6;
Pl = 0x1.1a62633145c07p-60;
p0h rnd= dh * Ph;
p0l = dh * Ph - p0h;
plo rnd= p0l + (dh * Pl + dl * Ph);
plM = p0l + (dh * Pl + dl * Ph);
F = dh + dl + etr - e127;
dlt = p0h + plo - F * (Ph + Pl + epi);
{ dh in [-0.5, 0.5] /\ dl in [-0x1p-54, 0x1p-54] /\ etr in [-0x1p-107, 0x1p-107] /\ e127 in [-0x1p-127, 0x1p-127]
  /\ epi in [-0x1.f2p-116, 0x1.f2p-116] -> dlt in ? }
dlt -> (plo - plM) - (etr - e127) * (Ph + Pl + epi) - (dh + dl) * epi - dl * Pl;
