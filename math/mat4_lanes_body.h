/* The 4x4 algorithms on a lane type L (mat4_lanes.h), which includes this
 * file twice, inside a namespace and with KALU7_LANES_FN set each time: so
 * it has no include guard and includes nothing.
 *
 * Every function mirrors the portable body (matrix.cpp, inverse.cpp) lane
 * by lane; the comments say which of its operations each lane does. */

// out = a*b. Row i of the product is ((((0 + a[i][0]*B0) + a[i][1]*B1) +
// a[i][2]*B2) + a[i][3]*B3) with Bk row k of b: lane j is the portable
// body's sum for element (i, j), from +0 over increasing k.
//
// out may be a or b. All of b is loaded first; then each row of the product
// is formed from the same row of a and stored before the next row of a is
// read, which is safe when out is a (row i of out replaces row i of a after
// its last use) and keeps few registers live: read all at once, the double
// rows spill.
template <typename L>
KALU7_LANES_FN void product_row(const typename L::T *ai, typename L::V b0, typename L::V b1, typename L::V b2,
                                typename L::V b3, typename L::T *out_i) {
  const typename L::V row = L::load(ai);  // each lane type takes its broadcasts from where they are cheapest
  typename L::V r = L::add(L::zero(), L::mul(L::template splat_element<0>(ai, row), b0));
  r = L::add(r, L::mul(L::template splat_element<1>(ai, row), b1));
  r = L::add(r, L::mul(L::template splat_element<2>(ai, row), b2));
  r = L::add(r, L::mul(L::template splat_element<3>(ai, row), b3));
  L::store(out_i, r);
}

template <typename L>
KALU7_LANES_FN void product(const typename L::T *a, const typename L::T *b, typename L::T *out) {
  const typename L::V b0 = L::load(b), b1 = L::load(b + 4), b2 = L::load(b + 8), b3 = L::load(b + 12);
  product_row<L>(a, b0, b1, b2, b3, out);
  product_row<L>(a + 4, b0, b1, b2, b3, out + 4);
  product_row<L>(a + 8, b0, b1, b2, b3, out + 8);
  product_row<L>(a + 12, b0, b1, b2, b3, out + 12);
}

// The rows of a matrix rearranged for the minors: for row r,
//   s = (m[r][2], m[r][2], m[r][1], m[r][1])   first column of each lane's pair
//   t = (m[r][3], m[r][3], m[r][3], m[r][2])   second column of each lane's pair
//   c = (m[r][1], m[r][0], m[r][0], m[r][0])   each lane's expansion column
// Lane j of a minor row serves column j: its 2x2 determinants are over the
// column pair (2,3), (2,3), (1,3), (1,2) and it expands along column 1, 0,
// 0, 0, as the portable body's minors of column j do.
template <typename L>
struct MinorRows {
  typename L::V s[4], t[4], c[4];
};

template <typename L>
KALU7_LANES_FN MinorRows<L> minor_rows(const typename L::V *m) {
  return {{L::pick_2211(m[0]), L::pick_2211(m[1]), L::pick_2211(m[2]), L::pick_2211(m[3])},
          {L::pick_3332(m[0]), L::pick_3332(m[1]), L::pick_3332(m[2]), L::pick_3332(m[3])},
          {L::pick_1000(m[0]), L::pick_1000(m[1]), L::pick_1000(m[2]), L::pick_1000(m[3])}};
}

// The 2x2 determinants of rows ra and rb over each lane's column pair
// (c1, c2): m[ra][c1]*m[rb][c2] - m[ra][c2]*m[rb][c1], the two products
// first, then their difference.
template <typename L>
KALU7_LANES_FN typename L::V pair_dets(const MinorRows<L> &r, int ra, int rb) {
  return L::sub(L::mul(r.s[ra], r.t[rb]), L::mul(r.t[ra], r.s[rb]));
}

// One row of minors: the other rows r0 < r1 < r2, each lane expanding along
// its column c0 as m[r0][c0]*D(r1,r2) - m[r1][c0]*D(r0,r2) + m[r2][c0]*D(r0,r1),
// left to right.
template <typename L>
KALU7_LANES_FN typename L::V minor_row(const MinorRows<L> &r, int r0, typename L::V d12, int r1,
                                       typename L::V d02, int r2, typename L::V d01) {
  typename L::V v = L::mul(r.c[r0], d12);
  v = L::sub(v, L::mul(r.c[r1], d02));
  v = L::add(v, L::mul(r.c[r2], d01));
  return v;
}

// det = ((m[0][0]*c0 - m[0][1]*c1) + m[0][2]*c2) - m[0][3]*c3 with c row 0's
// minors: the four products at once, then the sum in its order.
template <typename L>
KALU7_LANES_FN typename L::T det_from(typename L::V row0, typename L::V c0) {
  return L::alternating_sum(L::mul(row0, c0));
}

template <typename L>
KALU7_LANES_FN typename L::T determinant(const typename L::T *src) {
  typename L::V m[4] = {L::load(src), L::load(src + 4), L::load(src + 8), L::load(src + 12)};
  const MinorRows<L> r = minor_rows<L>(m);  // row 0's picks go unused
  const typename L::V d12 = pair_dets<L>(r, 1, 2), d13 = pair_dets<L>(r, 1, 3), d23 = pair_dets<L>(r, 2, 3);
  return det_from<L>(m[0], minor_row<L>(r, 1, d23, 2, d13, 3, d12));
}

// All sixteen minors, row i of the result holding the minors of row i,
// after the whole source has been read.
template <typename L>
KALU7_LANES_FN void minors(const typename L::T *src, typename L::V *m, typename L::V *c) {
  m[0] = L::load(src);
  m[1] = L::load(src + 4);
  m[2] = L::load(src + 8);
  m[3] = L::load(src + 12);
  const MinorRows<L> r = minor_rows<L>(m);
  const typename L::V d01 = pair_dets<L>(r, 0, 1), d02 = pair_dets<L>(r, 0, 2), d03 = pair_dets<L>(r, 0, 3);
  const typename L::V d12 = pair_dets<L>(r, 1, 2), d13 = pair_dets<L>(r, 1, 3), d23 = pair_dets<L>(r, 2, 3);
  c[0] = minor_row<L>(r, 1, d23, 2, d13, 3, d12);
  c[1] = minor_row<L>(r, 0, d23, 2, d03, 3, d02);
  c[2] = minor_row<L>(r, 0, d13, 1, d03, 3, d01);
  c[3] = minor_row<L>(r, 0, d12, 1, d02, 2, d01);
}

// dst[j][i] = (-1)^(i+j) * minor(i, j): the sign flipped where i + j is odd
// (a negation, exact, NaNs included), then the matrix transposed.
template <typename L>
KALU7_LANES_FN void signed_cofactors(typename L::V *c) {
  c[0] = L::flip(c[0], L::signs_13());
  c[1] = L::flip(c[1], L::signs_02());
  c[2] = L::flip(c[2], L::signs_13());
  c[3] = L::flip(c[3], L::signs_02());
}

template <typename L>
KALU7_LANES_FN void store_transposed(typename L::T *dst, typename L::V *c) {
  L::transpose(c[0], c[1], c[2], c[3]);
  L::store(dst, c[0]);
  L::store(dst + 4, c[1]);
  L::store(dst + 8, c[2]);
  L::store(dst + 12, c[3]);
}

template <typename L>
KALU7_LANES_FN void adjugate(const typename L::T *src, typename L::T *dst) {
  typename L::V m[4], c[4];
  minors<L>(src, m, c);
  signed_cofactors<L>(c);
  store_transposed<L>(dst, c);
}

// The inverse: the determinant from row 0's minors, the refusal test
// (Refused, the portable body's), s = 1/det, then each signed cofactor
// times s, the negation first as in the portable body. Nothing is written
// before the test.
template <typename L, bool (*Refused)(typename L::T)>
KALU7_LANES_FN void invert(const typename L::T *src, typename L::T *dst) {
  typename L::V m[4], c[4];
  minors<L>(src, m, c);
  const typename L::T det = det_from<L>(m[0], c[0]);
  if (Refused(det)) return;
  const typename L::V s = L::splat_reciprocal(det);
  signed_cofactors<L>(c);
  c[0] = L::mul(c[0], s);
  c[1] = L::mul(c[1], s);
  c[2] = L::mul(c[2], s);
  c[3] = L::mul(c[3], s);
  store_transposed<L>(dst, c);
}
