# bound: float_sincos_reduce = r - rx
#
# The reduction of the float sine and cosine (sincos_core in
# elementary_float.cpp), 2^-27 <= |x| < 1600: r = RN(RN(r1 - k C2) - RN(k C3))
# with r1 = x - k C1 exact (see the comment there), against rx = x - k pi/128,
# absolute, for |r| <= 2^-6.3 (r1 - k C2 within 2^-66 of r) and |k| <= 65190;
# dpi = pi/128 - C1 - C2 - C3 (sincos_reduce.sollya). (Used for the rows
# with A != 0, where |y| >= 0.012; float_sincos_row0.g has its own.)
# assumes: sincos_pio128_split <= 0x1.7p-137
@rnd = float<ieee_64, ne>;
C2 = 0x1.68c234c4cp-45;
C3 = 0x1.98a2e03707345p-83;
u = r1 - k * C2;
r2 = rnd(u);
c3 rnd= k * C3;
r = rnd(r2 - c3);
rx = u - k * C3 - k * dpi;
{ k in [-65190, 65190] /\ u in [-0x1.a1p-7, 0x1.a1p-7] /\ dpi in [-0x1.7p-137, 0x1.7p-137] -> r - rx in ? }
r - rx -> (r - (r2 - c3)) + (r2 - u) + (k * C3 - c3) + k * dpi;
