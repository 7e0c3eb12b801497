#pragma once
// Fast base-2 power and logarithm from fixed low-order polynomials. Their coefficients are part
// of the behaviour of their users (mixer gains, the bend weighting of limb IK), whose results are
// compared with constants, so the order of operations is kept as written.
//
// Pure functions, re-entrant.

// 2^x ≈ 2^i·(1 + 0.6822701g + 0.31772992g²) with i = floor(x), g = x − i; x is clamped below at
// -127.
float Pow2Approx(float x);
// log2(2^e·(1 + f)) ≈ e + 1.4379071f − 0.6322882f² + 0.19438113f³, read from the float's
// exponent and mantissa bits (0 gives -127).
float Log2Approx(float x);
