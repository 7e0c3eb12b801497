/*
 * Accumulates lighting as second-order spherical harmonics and applies a polynomial gamma curve to
 * it directly in coefficient space. Lights are projected on the basis and multiplied by the
 * storage factors, so the sums can stay plain element-wise additions. The gamma step undoes those
 * factors, multiplies the functions through a table of triple products, and puts the factors back.
 * That table is integrated numerically on first use and then shared by later calls.
 */
#include "Services/Math/SphericalHarmonics.h"

#include <cmath>

#include "Services/Math/SphericalHarmonics_local.h"

namespace
{
constexpr int kN = SphericalHarmonicsL2::kCoefficientCount;

// Storage factors F_i.
constexpr float kStorage[kN] = {0.2820948f,  -0.3257350f, 0.3257350f,  -0.3257350f, 0.2731371f,
                                -0.2731371f, 0.0788479f,  -0.2731371f, 0.1365685f};
constexpr float kDirectionalScale = 2.956793f;  // 16π/17

// d must be unit length: y[6] has the form z² - 1/3 only because x² + y² + z² = 1.
void EvaluateBasis(const Vector3f& d, float y[kN])
{
    y[0] = 0.2820948f;
    y[1] = -0.4886025f * d.y;
    y[2] = 0.4886025f * d.z;
    y[3] = -0.4886025f * d.x;
    y[4] = 1.0925485f * d.x * d.y;
    y[5] = -1.0925485f * d.y * d.z;
    y[6] = 0.9461747f * (d.z * d.z - 0.33333334f);
    y[7] = -1.0925485f * d.x * d.z;
    y[8] = 0.5462742f * (d.x * d.x - d.y * d.y);
}

// The same basis in double precision with exact normalisations, for the triple products.
void EvaluateBasisExact(double x, double y, double z, double out[kN])
{
    const double pi = 3.14159265358979323846;
    const double k0 = 0.5 * std::sqrt(1.0 / pi);
    const double k1 = std::sqrt(3.0 / (4.0 * pi));
    const double k2 = 0.5 * std::sqrt(15.0 / pi);
    const double k6 = 0.75 * std::sqrt(5.0 / pi);
    const double k8 = 0.25 * std::sqrt(15.0 / pi);
    out[0] = k0;
    out[1] = -k1 * y;
    out[2] = k1 * z;
    out[3] = -k1 * x;
    out[4] = k2 * x * y;
    out[5] = -k2 * y * z;
    out[6] = k6 * (z * z - 1.0 / 3.0);
    out[7] = -k2 * x * z;
    out[8] = k8 * (x * x - y * y);
}

// A product of three basis functions is a polynomial of degree at most 6, so Gauss-Legendre
// in z (8 nodes, exact to degree 15) times 16 equal steps in the azimuth integrates it exactly.
std::vector<SHTripleProduct> BuildTripleProducts()
{
    static const double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                     -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                     0.7966664774136267,  0.9602898564975363};
    static const double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                       0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                       0.2223810344533745, 0.1012285362903763};
    constexpr int kSteps = 16;
    const double pi = 3.14159265358979323846;
    double c[kN][kN][kN] = {};
    for (int a = 0; a < 8; ++a)
    {
        const double z = kNodes[a];
        const double r = std::sqrt(1.0 - z * z);
        for (int s = 0; s < kSteps; ++s)
        {
            const double phi = (2.0 * pi * s) / kSteps;
            double y[kN];
            EvaluateBasisExact(r * std::cos(phi), r * std::sin(phi), z, y);
            // The weights sum to 4π, the area of the sphere. For i = j = k = 0 the sum is k0³·4π =
            // k0, about 0.2820948.
            const double w = kWeights[a] * (2.0 * pi / kSteps);
            for (int i = 0; i < kN; ++i)
                for (int j = 0; j < kN; ++j)
                    for (int k = 0; k < kN; ++k)
                        c[i][j][k] += w * y[i] * y[j] * y[k];
        }
    }
    // The threshold drops integrals that are zero apart from rounding. Both (i, j) and (j, i) are
    // kept, so Product needs no symmetry factor.
    std::vector<SHTripleProduct> products;
    for (int k = 0; k < kN; ++k)
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j)
                if (std::fabs(c[i][j][k]) > 1e-9)
                    products.push_back({i, j, k, static_cast<float>(c[i][j][k])});
    return products;
}

struct RGB
{
    float v[3];
};

// Coefficients of p·q, cut back to the nine basis functions. out is cleared before p and q are
// read, so it must not overlap either; p and q may be the same array.
void Product(const RGB p[kN], const RGB q[kN], RGB out[kN])
{
    for (int k = 0; k < kN; ++k)
        out[k] = RGB{{0.0f, 0.0f, 0.0f}};
    for (const SHTripleProduct& t : GetSHTripleProducts())
        for (int ch = 0; ch < 3; ++ch)
            out[t.k].v[ch] += t.value * p[t.i].v[ch] * q[t.j].v[ch];
}
}  // namespace

const std::vector<SHTripleProduct>& GetSHTripleProducts()
{
    static const std::vector<SHTripleProduct> products = BuildTripleProducts();
    return products;
}

void SphericalHarmonicsL2::Clear()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& o)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += o.sh[i];
}

// o may be this object, which scales it by 1 + w.
void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& o, float w)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += o.sh[i] * w;
}

void SphericalHarmonicsL2::AddAmbient(const Vector3f& color)
{
    sh[0] += color.x;
    sh[9] += color.y;
    sh[18] += color.z;
}

// The negative basis signs cancel against those in kStorage, so light from +y raises coefficient
// 1: for a channel value of 1 it adds 2.956793 · -0.4886025 · -0.3257350, about 0.4706.
void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const Vector3f& color)
{
    float y[kN];
    EvaluateBasis(direction, y);
    for (int ch = 0; ch < 3; ++ch)
    {
        const float v = color[ch];
        for (int i = 0; i < kN; ++i)
            Get(ch, i) += ((v * kDirectionalScale) * y[i]) * kStorage[i];
    }
}

// The linear terms move from x, y, z order to the stored y, z, x order, without scaling: (1, 0.2,
// 0.3, 0.4) becomes 1, 0.3, 0.4, 0.2.
void SphericalHarmonicsL2::ExpandL1(SphericalHarmonicsL2* out, const float l1[12])
{
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* record = l1 + 4 * ch;
        out->Get(ch, 0) = record[0];
        out->Get(ch, 1) = record[2];
        out->Get(ch, 2) = record[3];
        out->Get(ch, 3) = record[1];
        for (int i = 4; i < kN; ++i)
            out->Get(ch, i) = 0.0f;
    }
}

void SphericalHarmonicsL2::AddWeightedL1(const float l1[12], float w)
{
    SphericalHarmonicsL2 expanded;
    ExpandL1(&expanded, l1);
    AddWeighted(expanded, w);
}

void SphericalHarmonicsL2::ConvertLinearToGammaApprox()
{
    RGB f[kN], g[kN], h[kN];
    for (int i = 0; i < kN; ++i)
    {
        // Reciprocal of rescale below, so the two scalings cancel for the linear term of the
        // curve.
        const float unscale = i == 0 ? 0.2820948f : 0.3382043f;
        for (int ch = 0; ch < 3; ++ch)
            f[i].v[ch] = (Get(ch, i) / kStorage[i]) * unscale;
    }
    Product(f, f, g);
    Product(g, f, h);
    for (int i = 0; i < kN; ++i)
    {
        const float rescale = i == 0 ? 3.5449078f : kDirectionalScale;
        for (int ch = 0; ch < 3; ++ch)
        {
            // The curve is 2.3·f - 2.05455·f² + 0.754545·f³, with g and h as the square and cube.
            // A channel holding only coefficient 0 = 1 has g = 0.2821 and h = 0.0796, and ends at
            // about 1.78.
            const float r = 0.754545f * h[i].v[ch] + (2.3f * f[i].v[ch] + (-2.05455f) * g[i].v[ch]);
            Get(ch, i) = (rescale * r) * kStorage[i];
        }
    }
}
