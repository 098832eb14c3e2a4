# bound: acos_sqrt_nofma = (th + tl - T) / T
# bound: acos_sqrt_nofma_low = tl / T
#
# The square root of acos's portable path for 1/2 < |x| < 1 (acos_nofma_body
# in elementary_atan.cpp): t = sqrt(w), w = (1 - |x|)/2 exact, as th + tl with
# th = RN(sqrt w), the remainder E = w - th^2 formed exactly (from a Veltkamp
# split of th: each of its three differences is exact, the comment there
# says why), and tl = RN(E RN(1/(2 th))): the reciprocal is formed beside the
# remainder, not after it. (The code forms sb tl directly, with sb/2 = +-1 in
# the reciprocal's numerator: the same roundings, scaled.) The error of th + tl
# against t relative to t, and |tl| / t. As in acos_sqrt.g, T = sqrt w is the
# variable (w = T^2), and T in [1/4, 1/2] covers every t in (0, 1/2]: scaling
# w by 4 scales th, E and the reciprocal by powers of two, exactly.
@rnd = float<ieee_64, ne>;
w = T * T;
th = rnd(T);
E = w - th * th;
r = rnd(1 / (2 * th));
tl = rnd(E * r);
{ T in [0.25, 0.5] -> (th + tl - T) / T in ? /\ tl / T in ? }
th + tl - T -> (tl - E * r) + E * (r - 1 / (2 * th)) + (T - th) * (T - th) / (2 * th) { th <> 0 };
(th + tl - T) / T -> ((tl - E * r) + E * (r - 1 / (2 * th)) + (T - th) * (T - th) / (2 * th)) / T { th <> 0, T <> 0 };
$ T in 4;
