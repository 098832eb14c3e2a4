# bound: sincos_reduce_cw
# assumes: sincos_pio128_split <= 0x1.7p-137
#
# Cody-Waite reduction of the fast path (reduce_cody_waite in
# elementary_sincos.cpp), |x| < 1600: the absolute error dlt of rh + rl
# against x - k pi/128.
#   k: |x 128/pi| < 65189.9 and kd is within 1/2 + 2^-36 of it: |k| <= 65190.
#   r1 = x - k C1 and k C2 are exact (C1, C2 of 37 bits, k of 17; r1 a
#   multiple of ulp(x) below 2^-6.3), and two_sum(r1, -k C2) = shi + slo
#   exactly, |slo| <= ulp(shi)/2 <= 2^-60 (|shi| < 2^-6);
#   the last two_sum is exact: rh + rl = shi + t, t = RN(slo - RN(k C3)).
# So x - k pi/128 = shi + slo - k C3 - k dpi, dpi = pi/128 - C1 - C2 - C3
# (sincos_reduce.sollya), and dlt = t - (slo - k C3) + k dpi.
@rnd = float<ieee_64, ne>;
C3 = 0x1.98a2e03707345p-83;
c3 rnd= k * C3;
t rnd= slo - c3;
dlt = t - (slo - k * C3) + k * dpi;
{ k in [-65190, 65190] /\ slo in [-0x1p-60, 0x1p-60] /\ dpi in [-0x1.7p-137, 0x1.7p-137] -> dlt in ? }
dlt -> (t - (slo - c3)) + (k * C3 - c3) + k * dpi;
