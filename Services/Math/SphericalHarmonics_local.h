#pragma once
// Implementation detail shared with the tests: the non-zero triple products
// C_ijk = ∫ Y_i·Y_j·Y_k over the unit sphere, with the basis in stored index order.

#include <vector>

struct SHTripleProduct
{
    int i, j, k;
    float value;
};

// Built once per process; entries are ordered by k, then i, then j.
const std::vector<SHTripleProduct>& GetSHTripleProducts();
