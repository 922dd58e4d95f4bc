// An outside procedure for model FOREIGN calls: y[0] := sum of x, y[1] := nx.
#include <cstdint>

extern "C" void modelsum(double* x, int32_t nx, double* y, int32_t ny)
{
    double s = 0;
    for (int32_t i = 0; i < nx; ++i)
        s += x[i];
    if (ny > 0)
        y[0] = s;
    if (ny > 1)
        y[1] = nx;
}
