#pragma once

#include <vector>

namespace verifica {

// Chance that k fixed numbers give at least h hits in one draw of 5 numbers out of 90.
double ProbabilitaColpo(int k, int h);

// Chance of at least one such draw within m draws: 1 - (1 - p1)^m, without losing the small
// values to cancellation.
double ProbabilitaEntro(double p1, int m);

// Exact two-sided binomial test of x successes in n trials with success chance p: the total
// chance of every outcome no likelier than x. Summed in log space, so n can be large.
// NaN when n is 0 or the arguments make no sense.
double PValueBinomiale(long x, long n, double p);

// Holm's step-down adjustment of p-values tested together: sorted ascending, the i-th smallest
// becomes the largest of min(1, (m - j + 1) p_(j)) for j up to i. NaN entries (no test) stay NaN
// and do not count in m. Same order as given.
std::vector<double> CorreggiHolm(const std::vector<double>& p);

} // namespace verifica
