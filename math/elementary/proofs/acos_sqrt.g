# bound: acos_sqrt = (th + tl - T) / T
# bound: acos_sqrt_low = tl / T
#
# The square root of acos's fast path for 1/2 < |x| < 1 (acos_body in
# elementary_atan.cpp): t = sqrt(w), w = (1 - |x|)/2 exact, as th + tl with
# th = RN(sqrt w) (IEEE: correctly rounded), th^2 = ph + pl exactly
# (mul_exact), tl = RN(RN(RN(w - ph) - pl) / (2 th)): the error of th + tl
# against t relative to t, and |tl| / t. Written with T = sqrt w as the
# variable (w = T^2). Scaling w by 4 scales every operation's result by 2 or
# 4 exactly (nothing underflows: w >= 2^-55), and keeps the relative errors:
# T in [1/4, 1/2] covers every t in (0, 1/2].
@rnd = float<ieee_64, ne>;
w = T * T;
th = rnd(T);
ph rnd= th * th; pl = th * th - ph;
r1 rnd= w - ph;
r2 rnd= r1 - pl;
tl rnd= r2 / (2 * th);
E = w - ph - pl;
{ T in [0.25, 0.5] -> (th + tl - T) / T in ? /\ tl / T in ? }
th + tl - T -> (tl - r2 / (2 * th)) + (r2 - E) / (2 * th) + (T - th) * (T - th) / (2 * th) { th <> 0 };
(th + tl - T) / T -> ((tl - r2 / (2 * th)) + (r2 - E) / (2 * th) + (T - th) * (T - th) / (2 * th)) / T { th <> 0, T <> 0 };
$ T in 4;
