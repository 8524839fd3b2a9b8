#pragma once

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

} // namespace verifica
