# bound: sin_fma_eval
# The FMA path's evaluation from a table row with A != 0 (elementary_sincos.cpp,
# polys_fma and eval_fma), operation by operation: the error of h + l against
# the exact y = A cos r + B sin r, relative to the row's |Ah| as the rounding
# test uses it (kSinFmaErr |ah|), the result being h + (e + u3). The bound
# also covers the test's own roundings: it compares h + (u3 + (e +- err)),
# and the two inner sums are each off by at most 2^-53 of |e| + |u3| + err;
# 2^-52 (|e| + |u3|) covers both but for 2^-52 err, far below the manifest's
# margin.
# Taken as given, each proved elsewhere or elementary:
#   - the row: A = sin(k pi/128), B = cos(k pi/128), stored as Ah = RN(A),
#     Al = RN(A - Ah) (gen_tables.cpp) and the same for B; every row but those
#     with A = 0 has |A| >= sin(pi/128). The computation is odd in (A, B, rh,
#     rl, dr) together and in (B, rh, rl, dr) together (rounding to nearest
#     is symmetric), so A > 0 covers every row;
#   - r = rh + T, T = rl + dr: |rh| <= FMA_R (sin_fma_reduce_range),
#     |rl| <= FMA_RL_MAX (sin_fma_reduce_rl), |dr| <= kSinFmaReduceErr
#     (sin_fma_reduce; the Payne-Hanek reduction's error is far smaller);
#   - SH = sin rh, CH = cos rh: the polynomials' errors (sin_fma_poly.sollya),
#     |sin rh| <= |rh| <= FMA_R, cos rh >= cos FMA_R;
#   - ST = sin T, CT = cos T: |T| < 2^-59, so |ST - T| <= |T|^3/6 and
#     0 <= 1 - CT <= T^2/2.
# The hints spell out h + l - y as the roundings plus the method's error;
# Gappa checks that each rewriting is an identity. A is split into bands
# (2^(1/8) apart) on which the error is bounded against |Ah|.
@rnd = float<ieee_64, ne>;
S3 = -0x1.5555555555555p-3; S5 = 0x1.11111110f33ep-7; S7 = -0x1.a0193dbc73c5ap-13;
C2 = -0x1p-1; C4 = 0x1.555555554991ap-5; C6 = -0x1.6c165c25a9a0fp-10;

# The table row: A, B exact; Ah, Al, Bh, Bl as stored.
Ah = rnd(A); Al = rnd(A - Ah);
Bh = rnd(B); Bl = rnd(B - Bh);
rh = rnd(rhx); rl = rnd(rlx);

# The code.
z = rnd(rh * rh);
qs = rnd(z * S7 + S5); ps = rnd(z * qs + S3);
qc = rnd(z * C6 + C4); pc = rnd(z * qc + C2);
h = rnd(Bh * rh + Ah);
d = rnd(Ah - h);
e = rnd(Bh * rh + d);
w = rnd(Bh - Ah * rh);
u1 = rnd(w * rl + Al);
u2 = rnd(Bl * rh + u1);
m = rnd(Ah * pc);
t = rnd(m - d * ps);
u3 = rnd(z * t + u2);

# The polynomials without rounding.
zx = rh * rh;
qsx = zx * S7 + S5; psx = zx * qsx + S3;
qcx = zx * C6 + C4; pcx = zx * qcx + C2;
SP = rh + rh * zx * psx;
# sin rh from the sine polynomial's relative error (sin_fma_poly_sin):
# SP = SH (1 + es), |es| <= that bound, for every rh (where SH = SP = 0, es
# is free). Written as a quotient, no hint divides by SH, which may be 0;
# the rewritings through SH hold where 1 + es <> 0, a guard Gappa proves
# from the bounds on es when it applies them.
SH = SP / (1 + es);
CP = 1 + zx * pcx;

# The exact result: r = rh + T with T = rl + dr (dr the reduction's error),
# SH = sin rh, CH = cos rh, ST = sin T, CT = cos T.
T = rl + dr;
Y = A * (CH * CT - SH * ST) + B * (SH * CT + CH * ST);
Ux = Al + Bl * rh + (Bh - Ah * rh) * rl + Ah * (CP - 1) + Bh * (SP - rh);
ex = Bh * rh + Ah - h;

{ A in [0x1.92155f7a3667ep-6, 1] /\ B in [-1, 1]
  /\ |rh| <= 0x1.93p-7 /\ |rl| <= 0x1.01p-60 /\ |dr| <= 0x1p-75
  /\ es in [-0x1.29a4b4p-73, 0x1.29a4b4p-73] /\ SH in [-0x1.93p-7, 0x1.93p-7]
  /\ CP - CH in [-0x1.378762p-72, 0x1.378762p-72] /\ CH in [0x1.fff6166p-1, 1]
  /\ ST - T in [-0x1p-170, 0x1p-170] /\ 1 - CT in [0, 0x1p-118] /\ |ST| <= 0x1p-59
  -> (|h + (e + u3) - Y| + 0x1p-52 * (|e| + |u3|)) / Ah in ? }

# h + l - Y: the roundings and the method error.
h + (e + u3) - Y -> (e - ex) + (u3 - Ux) + (h + ex + Ux - Y) { 1 + es <> 0 };
e - ex -> (e - (Bh * rh + d)) + (d - (Ah - h));
u3 - Ux -> (u3 - (z * t + u2)) + (u2 - (Bl * rh + u1)) + (u1 - (w * rl + Al)) + (w - (Bh - Ah * rh)) * rl + (z * t - zx * (Ah * pcx + Bh * rh * psx));
t - (Ah * pcx + Bh * rh * psx) -> (t - (m - d * ps)) + (m - Ah * pc) + Ah * (pc - pcx) - ((d - (Ah - h)) - (h - (Bh * rh + Ah))) * ps + Bh * rh * (ps - psx);
pc - pcx -> (pc - (z * qc + C2)) + (z - zx) * qc + zx * (qc - qcx);
qc - qcx -> (qc - (z * C6 + C4)) + (z - zx) * C6;
ps - psx -> (ps - (z * qs + S3)) + (z - zx) * qs + zx * (qs - qsx);
qs - qsx -> (qs - (z * S7 + S5)) + (z - zx) * S7;
h + ex + Ux - Y -> (Ah + Al - A) * CP + A * (CP - CH) + A * CH * (1 - CT)
  + (Bh + Bl - B) * SP + B * SH * es - Bl * (SP - rh) + B * SH * (1 - CT)
  + Bh * (rl - ST) + (Bh + Bl - B - Bl) * ST + B * (1 - CH) * ST
  + (Al - (Ah + Al - A)) * SH * ST + Ah * (SH - rh) * ST + Ah * rh * (ST - rl) - Al * (CP - 1) { 1 + es <> 0 };
rl - ST -> -(ST - T) - dr;
ST - rl -> (ST - T) + dr;
SH - rh -> -(SH * es) + rh * zx * psx { 1 + es <> 0 };
1 - CH -> (CP - CH) - zx * pcx;
CP - 1 -> zx * pcx;
SP - rh -> rh * zx * psx;
$ A in (0x1.b679a3a000000p-6, 0x1.de29197800000p-6, 0x1.04b808e600000p-5, 0x1.1c50e2d200000p-5, 0x1.360c7b2500000p-5, 0x1.521c4de800000p-5, 0x1.70b651b600000p-5, 0x1.92155f7a00000p-5, 0x1.b679a3a000000p-5, 0x1.de29197800000p-5, 0x1.04b808e600000p-4, 0x1.1c50e2d200000p-4, 0x1.360c7b2500000p-4, 0x1.521c4de800000p-4, 0x1.70b651b600000p-4, 0x1.92155f7a00000p-4, 0x1.b679a3a000000p-4, 0x1.de29197800000p-4, 0x1.04b808e600000p-3, 0x1.1c50e2d200000p-3, 0x1.360c7b2500000p-3, 0x1.521c4de800000p-3, 0x1.70b651b600000p-3, 0x1.92155f7a00000p-3, 0x1.b679a3a000000p-3, 0x1.de29197800000p-3, 0x1.04b808e600000p-2, 0x1.1c50e2d200000p-2, 0x1.360c7b2500000p-2, 0x1.521c4de800000p-2, 0x1.70b651b600000p-2, 0x1.92155f7a00000p-2, 0x1.b679a3a000000p-2, 0x1.de29197800000p-2, 0x1.04b808e600000p-1, 0x1.1c50e2d200000p-1, 0x1.360c7b2500000p-1, 0x1.521c4de800000p-1, 0x1.70b651b600000p-1, 0x1.92155f7a00000p-1, 0x1.b679a3a000000p-1, 0x1.de29197800000p-1);
Ah + Al - A -> Al - (A - Ah);
Bh + Bl - B -> Bl - (B - Bh);
