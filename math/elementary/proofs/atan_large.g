# bound: atan_large = res - y
# bound: atan_large_low = low
# assumes: atan_large_approx <= 0x1.74p-70
# assumes: atan_large_quotient <= 0x1.f6p-102
# assumes: atan_large_quotient_low <= 0x1.6ap-51
#
# The fast path of the one-argument arc tangent for 1 < |x| < 2^53
# (atan_large_fast and atan_t_finish in elementary_atan.cpp):
#   atan|x| = K - atan t,  K = pi/2 - atan c,  t = (1 - c|x|)/(|x| + c),
# the error of s.hi + low against it, absolute (the rounding test's bound is
# the constant 2^-63), and |low|.
#   t = (th + tl)(1 + eq), |eq| <= atan_large_quotient (1 + 2^-100), and
#   tl = th wt, |wt| <= atan_large_quotient_low (1 + 2^-49)
#   (atan_large_quotient.g); |t| < 2^-6.99 for every x > 1 (the table
#   ATAN_RECIP_I64 is built so, see gen_tables.cpp), so |th| <= 0x1.02p-7;
#   atan t = PT(t) (1 + da) (atan_large_poly.sollya);
#   K = kh + kl + eK from PIO2_MINUS_ATAN_I64, K in [pi/4, pi/2], each row
#   MPFR's value rounded to the nearest double and the remainder to the
#   nearest: |eK| <= 2^-106 |kh| < 2^-105, |kl| <= 2^-53.
# The code (sk = -1): z = RN(th^2), pz = RN(z RN(A3 + ...)) by Horner,
# fast_two_sum(kh, -th) = sh + sl exactly (|kh| > |th|),
# low = RN(sl + RN(kl - RN(RN(tl - RN(tl z)) + RN(th pz)))).
@rnd = float<ieee_64, ne>;
A3 = -0x1.5555555555555p-2;
A5 = 0x1.999999999999ap-3;
A7 = -0x1.2492492492492p-3;
A9 = 0x1.c71c71c71c71cp-4;

tl = th * wt;
z rnd= th * th;
pz rnd= z * (A3 + z * (A5 + z * (A7 + z * A9)));
sh rnd= kh - th; sl = kh - th - sh;
low rnd= sl + (kl - ((tl - tl * z) + th * pz));
res = sh + low;

zM = th * th;
pzM = zM * (A3 + zM * (A5 + zM * (A7 + zM * A9)));
lowM = sl + (kl - ((tl - tl * zM) + th * pzM));

S = th + tl;
T = S * (1 + eq);
PT = T + T * T * T * (A3 + T * T * (A5 + T * T * (A7 + T * T * A9)));
y = kh + kl + eK - PT * (1 + da);
# PT(T) - PT(S) = (T - S) DPT; PT(S) - (S - tl zM + th pzM) = tl W.
DPT = 1 + A3 * (T * T + T * S + S * S)
    + A5 * (T * T * T * T + T * T * T * S + T * T * S * S + T * S * S * S + S * S * S * S)
    + A7 * (T * T * T * T * T * T + T * T * T * T * T * S + T * T * T * T * S * S + T * T * T * S * S * S
            + T * T * S * S * S * S + T * S * S * S * S * S + S * S * S * S * S * S)
    + A9 * (T * T * T * T * T * T * T * T + T * T * T * T * T * T * T * S + T * T * T * T * T * T * S * S
            + T * T * T * T * T * S * S * S + T * T * T * T * S * S * S * S + T * T * T * S * S * S * S * S
            + T * T * S * S * S * S * S * S + T * S * S * S * S * S * S * S + S * S * S * S * S * S * S * S);
W = A3 * tl * (S + 2 * th) + (3 * A3 + 1) * th * th
  + A5 * (S * S * S * S + S * S * S * th + S * S * th * th + S * th * th * th + th * th * th * th)
  + A7 * (S * S * S * S * S * S + S * S * S * S * S * th + S * S * S * S * th * th + S * S * S * th * th * th
          + S * S * th * th * th * th + S * th * th * th * th * th + th * th * th * th * th * th)
  + A9 * (S * S * S * S * S * S * S * S + S * S * S * S * S * S * S * th + S * S * S * S * S * S * th * th
          + S * S * S * S * S * th * th * th + S * S * S * S * th * th * th * th + S * S * S * th * th * th * th * th
          + S * S * th * th * th * th * th * th + S * th * th * th * th * th * th * th + th * th * th * th * th * th * th * th);

{ th in [-0x1.02p-7, 0x1.02p-7] /\ wt in [-0x1.6bp-51, 0x1.6bp-51] /\ eq in [-0x1.f7p-102, 0x1.f7p-102]
  /\ da in [-0x1.74p-70, 0x1.74p-70] /\ kh in [0x1.921fb54442d18p-1, 0x1.921fb54442d18p+0]
  /\ kl in [-1b-53, 1b-53] /\ eK in [-1b-105, 1b-105]
  -> res - y in ? /\ low in ? }

res - y -> (low - lowM) - eK + S * eq * DPT + tl * W + PT * da;
