# bound: asin_fast_hi = (res - y) / y
# bound: asin_fast_hi_low = low / y
# assumes: asin_fast_approx <= 0x1.0cp-66
# assumes: atan_b_dd <= 0x1p-108
#
# The fast path of acos for |x| <= 1/2 (asin_fast<F, false> in
# elementary_atan.cpp): y = pi/2 + sb asin q, q = |x| exact, sb = -+1 by the
# sign of x: the error of s2.hi + low against y relative to |y| (the
# rounding test multiplies FAST_ERR by ymax = 2.1 >= |y|), and |low| / |y|.
# Every row of ASIN_POLY at once (the hull of their values; |y| >= pi/3),
# h = q - i/64 in [-2^-7, 2^-7]:
#   asin(c + h) = PA(h) (1 + da), PA the row's polynomial of degree 9
#   (asin_poly.sollya); B = bh + bl + eB (atan_consts.sollya).
# The code: h exact; sb t0, sb lh, sb p exact; two_sum(bh, sb t0) = kh + kl0
# and lin = mul_exact_split(t2, h) = lh + ll exactly; the fast_two_sums exact.
@rnd = float<ieee_64, ne>;

h2 rnd= h * h;
h4 rnd= h2 * h2;
q01 rnd= t4 + t5 * h; q23 rnd= t6 + t7 * h; q45 rnd= t8 + t9 * h;
p rnd= h2 * ((q01 + h2 * q23) + h4 * (q45 + h2 * (t10 + t11 * h)));
kh rnd= bh + sb * t0; kl0 = bh + sb * t0 - kh;
kl rnd= kl0 + (bl + sb * t1);
lh rnd= t2 * h; ll = t2 * h - lh;
s1h rnd= kh + sb * lh; s1l = kh + sb * lh - s1h;
s2h rnd= s1h + sb * p; s2l = s1h + sb * p - s2h;
tail rnd= t3 * h;
low rnd= s2l + (s1l + (kl + sb * (ll + tail)));
res = s2h + low;

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * (((t4 + t5 * h) + h2M * (t6 + t7 * h)) + h4M * ((t8 + t9 * h) + h2M * (t10 + t11 * h)));
klM = kl0 + (bl + sb * t1);
lowM = s2l + (s1l + (klM + sb * (ll + t3 * h)));
PA = t0 + t1 + (t2 + t3) * h + pM;
y = bh + bl + eB + sb * PA * (1 + da);

#ROWHYP h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66]
#GOAL (res - y) / y in ? /\ low / y in ?
# --- rows (generated) ---
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = -1, rows 0..32
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54] /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x0.0p+0, 0x1.0000000000000p-1] /\ t0 in [0x0.0p+0, 0x1.0c152382d7366p-1] /\ t1 in [-0x1.ee6913347c2a6p-55, 0x1.e7bfe76547424p-56] /\ t2 in [0x1.0000000000000p+0, 0x1.279a74590331cp+0] /\ t3 in [-0x1.fcd7aa9a877b8p-54, 0x1.d0c42851f934fp-54] /\ t4 in [0x0.0p+0, 0x1.8a2345cc04426p-2] /\ t5 in [0x1.5555555555555p-3, 0x1.06c22e8802d6ep-1] /\ t6 in [0x0.0p+0, 0x1.328d364958a56p-1] /\ t7 in [0x1.3333333333333p-4, 0x1.bbc51b62dcf93p-1] /\ t8 in [0x0.0p+0, 0x1.4ae18feda4c2cp+0] /\ t9 in [0x1.6db6db6db6db7p-5, 0x1.055e46aa8225bp+1] /\ t10 in [0x0.0p+0, 0x1.a8f48424a8f02p+1] /\ t11 in [0x1.f1c71c71c71c7p-6, 0x1.62ab812d94297p+2] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = 1, rows 0..32
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54] /\ sb in [1, 1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x0.0p+0, 0x1.0000000000000p-1] /\ t0 in [0x0.0p+0, 0x1.0c152382d7366p-1] /\ t1 in [-0x1.ee6913347c2a6p-55, 0x1.e7bfe76547424p-56] /\ t2 in [0x1.0000000000000p+0, 0x1.279a74590331cp+0] /\ t3 in [-0x1.fcd7aa9a877b8p-54, 0x1.d0c42851f934fp-54] /\ t4 in [0x0.0p+0, 0x1.8a2345cc04426p-2] /\ t5 in [0x1.5555555555555p-3, 0x1.06c22e8802d6ep-1] /\ t6 in [0x0.0p+0, 0x1.328d364958a56p-1] /\ t7 in [0x1.3333333333333p-4, 0x1.bbc51b62dcf93p-1] /\ t8 in [0x0.0p+0, 0x1.4ae18feda4c2cp+0] /\ t9 in [0x1.6db6db6db6db7p-5, 0x1.055e46aa8225bp+1] /\ t10 in [0x0.0p+0, 0x1.a8f48424a8f02p+1] /\ t11 in [0x1.f1c71c71c71c7p-6, 0x1.62ab812d94297p+2] ->
  (res - y) / y in ? /\ low / y in ? }
# --- end of rows ---
# --- hints ---
res - y -> (low - lowM) - eB + sb * ((p - pM) - PA * da);
(res - y) / y -> ((low - lowM) - eB + sb * ((p - pM) - PA * da)) / y { y <> 0 };
