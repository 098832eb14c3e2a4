# bound: acos_dd_v_hi = (vhl - V) / V
#
# The second phase of acos (acos_slow in elementary_atan.cpp), 1/2 <= |x| < 1:
# v = 1 - x^2 = (1 - |x|)(1 + |x|) as vh + vl, against the exact V, relative
# to V. a = 1 - |x| is exact (Sterbenz), two_sum(1, |x|) = bh + bl exactly,
# two_prod(a, bh) = ph + pl exactly, and fast_two_sum(ph, RN(pl + RN(a bl)))
# = vh + vl exactly (|ph| >= 2^52 |the sum|). a = 1 - |x| in [2^-53, 1/2].
@rnd = float<ieee_64, ne>;
ax = 1 - a;
bh rnd= 1 + ax; bl = 1 + ax - bh;
ph rnd= a * bh; pl = a * bh - ph;
t1 rnd= a * bl;
t2 rnd= pl + t1;
vhl = ph + t2;
V = a * (1 + ax);
{ a in [1b-53, 0.5] -> (vhl - V) / V in ? }
(vhl - V) / V -> ((t2 - (pl + t1)) + (t1 - a * bl)) / V { V <> 0 };
$ a in (1b-52, 1b-51, 1b-50, 1b-49, 1b-48, 1b-47, 1b-46, 1b-45, 1b-44, 1b-43, 1b-42, 1b-41, 1b-40, 1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8, 1b-7, 1b-6, 1b-5, 1b-4, 1b-3, 1b-2);
