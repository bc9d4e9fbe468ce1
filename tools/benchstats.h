// What the benchmarks print of a set of runs: the median with the least and the greatest.
#ifndef VYK_BENCHSTATS_H
#define VYK_BENCHSTATS_H

#include <algorithm>
#include <vector>

struct Stats {
   double med, min, max;
};

static inline Stats stats(std::vector<double> v)
{
   std::sort(v.begin(), v.end());
   size_t n = v.size();
   Stats s = {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v[0], v[n - 1]};
   return s;
}

#endif
