# bound: acos_dd_v_lo = (vhl - V) / V
#
# The second phase of acos (acos_slow in elementary_atan.cpp), |x| < 1/2:
# v = 1 - x^2 as vh + vl = vhl, against the exact V, relative to V.
# two_prod(|x|, |x|) = ph + pl exactly, two_sum(1, -ph) = hh + hl exactly,
# and fast_two_sum(hh, RN(hl - pl)) = vh + vl exactly (hh >= 3/4).
@rnd = float<ieee_64, ne>;
ph rnd= ax * ax; pl = ax * ax - ph;
hh rnd= 1 - ph; hl = 1 - ph - hh;
t rnd= hl - pl;
vhl = hh + t;
V = 1 - ax * ax;
{ ax in [0, 0.5] -> (vhl - V) / V in ? }
(vhl - V) / V -> (t - (hl - pl)) / V { V <> 0 };
