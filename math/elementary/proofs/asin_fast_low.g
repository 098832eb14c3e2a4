# bound: asin_fast_lo = (res - y) / y
# bound: asin_fast_lo_low = low / y
# assumes: asin_fast_approx <= 0x1.0cp-66
# assumes: atan_b_dd <= 0x1p-108
# assumes: asin_fast_dslope <= 0x1.0dp-20
# assumes: acos_sqrt <= 0x1.c8p-105
# assumes: acos_sqrt_low <= 0x1.41p-53
#
# The fast path of acos for 1/2 < |x| < 1 (asin_fast<F, true> in
# elementary_atan.cpp): y = B + sb asin t, t = sqrt((1 - |x|)/2) given as
# th + tl, with (B, sb) = (0, 2) for x > 0 and (pi, -2) for x < 0: the error
# of s2.hi + low against y relative to |y| (the rounding test multiplies
# FAST_ERR by ymax = B + 2.1 th >= |y|), and |low| / |y|; every row of
# ASIN_POLY (in groups for B = 0, all at once for B = pi; B = 0 with row 0
# is asin_fast_low_row0.g), h = th - i/64 in [-2^-7, 2^-7]. As
# asin_fast.g, and:
#   t = (th + tl)(1 + et), |et| <= acos_sqrt / (1 - acos_sqrt), and tl = wt th,
#   |wt| <= acos_sqrt_low (1 + 2^-52) (acos_sqrt.g);
#   asin t - asin th = dlt D(v), dlt = t - th, D = 1/sqrt(1 - (c + v)^2),
#   v within 2^-52 of h; D(h) = dpM (1 + e), |e| <= asin_fast_dslope
#   (asin_poly.sollya, dpM = t2 + h (2 t4 + RN(3 t5) h)), and |D(v) - D(h)|
#   <= 2^-52 |D'| <= 2^-52 D: D(v) = dpM (1 + ed), |ed| <= 0x1.0dp-20 + 2^-51.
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
th = c + h;
tl = th * wt;
dp rnd= t2 + h * (2 * t4 + 3 * t5 * h);
tail0 rnd= t3 * h;
tail rnd= tail0 + dp * tl;
low rnd= s2l + (s1l + (kl + sb * (ll + tail)));
res = s2h + low;

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * (((t4 + t5 * h) + h2M * (t6 + t7 * h)) + h4M * ((t8 + t9 * h) + h2M * (t10 + t11 * h)));
klM = kl0 + (bl + sb * t1);
r3 rnd= 3 * t5;
dpM = t2 + h * (2 * t4 + r3 * h);
lowM = s2l + (s1l + (klM + sb * (ll + (t3 * h + dpM * tl))));
PA = t0 + t1 + (t2 + t3) * h + pM;
y = bh + bl + eB + sb * (PA * (1 + da) + (tl + (th + tl) * et) * dpM * (1 + ed));

#ROWHYP h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20]
#GOAL (res - y) / y in ? /\ low / y in ?
# --- rows (generated) ---
# --- case ---
# B = 0x1.921fb54442d18p+1 + 0x1.1a62633145c07p-53, sb = -2, rows 0..32
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0x1.921fb54442d18p+1, 0x1.921fb54442d18p+1] /\ bl in [0x1.1a62633145c07p-53, 0x1.1a62633145c07p-53] /\ sb in [-2, -2] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x0.0p+0, 0x1.0000000000000p-1] /\ t0 in [0x0.0p+0, 0x1.0c152382d7366p-1] /\ t1 in [-0x1.ee6913347c2a6p-55, 0x1.e7bfe76547424p-56] /\ t2 in [0x1.0000000000000p+0, 0x1.279a74590331cp+0] /\ t3 in [-0x1.fcd7aa9a877b8p-54, 0x1.d0c42851f934fp-54] /\ t4 in [0x0.0p+0, 0x1.8a2345cc04426p-2] /\ t5 in [0x1.5555555555555p-3, 0x1.06c22e8802d6ep-1] /\ t6 in [0x0.0p+0, 0x1.328d364958a56p-1] /\ t7 in [0x1.3333333333333p-4, 0x1.bbc51b62dcf93p-1] /\ t8 in [0x0.0p+0, 0x1.4ae18feda4c2cp+0] /\ t9 in [0x1.6db6db6db6db7p-5, 0x1.055e46aa8225bp+1] /\ t10 in [0x0.0p+0, 0x1.a8f48424a8f02p+1] /\ t11 in [0x1.f1c71c71c71c7p-6, 0x1.62ab812d94297p+2] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0 + 0, sb = 2, rows 1..1
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [-0, 0] ->
  c in [0x1.0000000000000p-6, 0x1.0000000000000p-6] /\ t0 in [0x1.0002aabdde94cp-6, 0x1.0002aabdde94cp-6] /\ t1 in [0x1.130cd26cdfa37p-62, 0x1.130cd26cdfa37p-62] /\ t2 in [0x1.0008006005004p+0, 0x1.0008006005004p+0] /\ t3 in [0x1.80fc0e70d68c9p-54, 0x1.80fc0e70d68c9p-54] /\ t4 in [0x1.001801e023027p-7, 0x1.001801e023027p-7] /\ t5 in [0x1.55b561d69c1d9p-3, 0x1.55b561d69c1d9p-3] /\ t6 in [0x1.80640f51d8b1ap-8, 0x1.80640f51d8b1ap-8] /\ t7 in [0x1.3423707d8a98bp-4, 0x1.3423707d8a98bp-4] /\ t8 in [0x1.40a37eb4c82d1p-8, 0x1.40a37eb4c82d1p-8] /\ t9 in [0x1.6fe7c7e95018dp-5, 0x1.6fe7c7e95018dp-5] /\ t10 in [0x1.18ec996b7bac0p-8, 0x1.18ec996b7bac0p-8] /\ t11 in [0x1.f6b63799a0df5p-6, 0x1.f6b63799a0df5p-6] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0 + 0, sb = 2, rows 2..2
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [-0, 0] ->
  c in [0x1.0000000000000p-5, 0x1.0000000000000p-5] /\ t0 in [0x1.000aabde0b9c8p-5, 0x1.000aabde0b9c8p-5] /\ t1 in [0x1.d6d94551be3e9p-61, 0x1.d6d94551be3e9p-61] /\ t2 in [0x1.0020060140461p+0, 0x1.0020060140461p+0] /\ t3 in [-0x1.e3194a6d70f37p-59, -0x1.e3194a6d70f37p-59] /\ t4 in [0x1.00601e08c276bp-6, 0x1.00601e08c276bp-6] /\ t5 in [0x1.56d61da71d91fp-3, 0x1.56d61da71d91fp-3] /\ t6 in [0x1.8190f57651b41p-7, 0x1.8190f57651b41p-7] /\ t7 in [0x1.36f709ca192f4p-4, 0x1.36f709ca192f4p-4] /\ t8 in [0x1.428fecb2dd781p-7, 0x1.428fecb2dd781p-7] /\ t9 in [0x1.7685ae5c79889p-5, 0x1.7685ae5c79889p-5] /\ t10 in [0x1.1bb69af2382f9p-7, 0x1.1bb69af2382f9p-7] /\ t11 in [0x1.02d481ce8a302p-5, 0x1.02d481ce8a302p-5] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0 + 0, sb = 2, rows 3..4
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [-0, 0] ->
  c in [0x1.8000000000000p-5, 0x1.0000000000000p-4] /\ t0 in [0x1.8024091fdb0a9p-5, 0x1.002abde953619p-4] /\ t1 in [0x1.80650020adbcap-60, 0x1.182e2dc6ddeedp-58] /\ t2 in [0x1.00481e6e44059p+0, 0x1.00806050463f4p+0] /\ t3 in [-0x1.828b6295ee621p-54, 0x1.03acae7576bffp-54] /\ t4 in [0x1.8144e465df560p-6, 0x1.0181e23278b7fp-5] /\ t5 in [0x1.58b94d7a886dep-3, 0x1.5b61e9ddafe71p-3] /\ t6 in [0x1.22a6a630e08e8p-6, 0x1.864f6db9edae1p-6] /\ t7 in [0x1.3bb6b206050e7p-4, 0x1.427119fb2aadbp-4] /\ t8 in [0x1.e8b0bf3a8df99p-7, 0x1.4a5f258b28dc2p-6] /\ t9 in [0x1.81b246668f2e5p-5, 0x1.91a6dfa5adec1p-5] /\ t10 in [0x1.b0a02677abecbp-7, 0x1.271ec0e36e2b1p-6] /\ t11 in [0x1.0f88bf5c7121ep-5, 0x1.21d9766133866p-5] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0 + 0, sb = 2, rows 5..8
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [-0, 0] ->
  c in [0x1.4000000000000p-4, 0x1.0000000000000p-3] /\ t0 in [0x1.405390240e6fdp-4, 0x1.00abe0c129e1ep-3] /\ t1 in [0x1.7ceb0ee49d42ap-60, 0x1.d8eeba8bc0030p-58] /\ t2 in [0x1.00c8eb92d0899p+0, 0x1.02061446ffa9ap+0] /\ t3 in [-0x1.ef574385b7b2ap-54, 0x1.5f957888f35b7p-56] /\ t4 in [0x1.42f3c358bf56fp-5, 0x1.061e8e8103b88p-4] /\ t5 in [0x1.5ed42868f5c98p-3, 0x1.6e228e2a0d52fp-3] /\ t6 in [0x1.ec64492a26c6ap-6, 0x1.99fc94d904350p-5] /\ t7 in [0x1.4b3b3bb8bb4fdp-4, 0x1.7331fb4c6e147p-4] /\ t8 in [0x1.a47096ab28fccp-6, 0x1.6b89bd1c4ff93p-5] /\ t9 in [0x1.a6b61a98ef9c9p-5, 0x1.04ba61ae9f4bbp-4] /\ t10 in [0x1.7bee41e38745cp-6, 0x1.5903c0422cd36p-5] /\ t11 in [0x1.3a55082448586p-5, 0x1.b188268022b34p-5] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0 + 0, sb = 2, rows 9..16
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [-0, 0] ->
  c in [0x1.2000000000000p-3, 0x1.0000000000000p-2] /\ t0 in [0x1.20f530308cc20p-3, 0x1.02be9ce0b87cdp-2] /\ t1 in [-0x1.ed63934b583b4p-57, 0x1.e5d09da2e0f04p-58] /\ t2 in [0x1.0291c5a2914b9p+0, 0x1.08654a2d4f6dbp+0] /\ t3 in [-0x1.fcd7aa9a877b8p-54, 0x1.bb890653e497cp-54] /\ t4 in [0x1.28c2562b1dbb8p-4, 0x1.1a05a47498fd8p-3] /\ t5 in [0x1.750058a89f789p-3, 0x1.c33c3a5427fc0p-3] /\ t6 in [0x1.d56369ba8f121p-5, 0x1.f55f5d410ffb9p-4] /\ t7 in [0x1.859c814ebea71p-4, 0x1.362eb5f045f67p-3] /\ t8 in [0x1.a712fe05a369dp-5, 0x1.0aaf844bee781p-3] /\ t9 in [0x1.1c477799bc02ap-4, 0x1.34b1f9c970a7cp-3] /\ t10 in [0x1.9a02418651aecp-5, 0x1.3ca358067b593p-3] /\ t11 in [0x1.ecc6b4895d1e3p-5, 0x1.6cd161309b906p-3] ->
  (res - y) / y in ? /\ low / y in ? }
# --- case ---
# B = 0 + 0, sb = 2, rows 17..32
{ h in [-1b-7, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [-0, 0] ->
  c in [0x1.1000000000000p-2, 0x1.0000000000000p-1] /\ t0 in [0x1.134dfa9805147p-2, 0x1.0c152382d7366p-1] /\ t1 in [-0x1.ee6913347c2a6p-55, 0x1.e7bfe76547424p-56] /\ t2 in [0x1.098a035626467p+0, 0x1.279a74590331cp+0] /\ t3 in [-0x1.dab16f444e53ap-54, 0x1.d0c42851f934fp-54] /\ t4 in [0x1.2f8d908e98498p-3, 0x1.8a2345cc04426p-2] /\ t5 in [0x1.d3ae732e8c418p-3, 0x1.06c22e8802d6ep-1] /\ t6 in [0x1.13f03ff0ec572p-3, 0x1.328d364958a56p-1] /\ t7 in [0x1.50d65ee118d16p-3, 0x1.bbc51b62dcf93p-1] /\ t8 in [0x1.2ebc612dbc4d4p-3, 0x1.4ae18feda4c2cp+0] /\ t9 in [0x1.5fad407f66227p-3, 0x1.055e46aa8225bp+1] /\ t10 in [0x1.74b60ccdf5a33p-3, 0x1.a8f48424a8f02p+1] /\ t11 in [0x1.b308461f1e921p-3, 0x1.62ab812d94297p+2] ->
  (res - y) / y in ? /\ low / y in ? }
# --- end of rows ---
# --- hints ---
res - y -> (low - lowM) - eB + sb * ((p - pM) - PA * da - dpM * tl * ed - (th + tl) * et * dpM * (1 + ed));
(res - y) / y -> ((low - lowM) - eB + sb * ((p - pM) - PA * da - dpM * tl * ed - (th + tl) * et * dpM * (1 + ed))) / y { y <> 0 };
