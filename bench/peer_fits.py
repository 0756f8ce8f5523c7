"""The SciPy peer of the companion's fits, written as a competent user would write it.

Two laws, each fitted on log-parameters by least_squares (method "lm", MINPACK), the
residuals and the Jacobian taken from one evaluation of the law:

- the two-parameter saturation law (`solkar`), S = KS W((S0/KS) exp((S0 - Umax t)/KS)),
  in closed form through Wright's omega, W(e^x), which does not overflow;
- the growth law with yield (`varso`), COEFA ln(XB/X0) - COEFB ln(S/S0) = Umax t with
  XB = X0 + YLD (S0 - S), solved for ln S at every observation at once by Newton's method
  (warm-started from the roots of the last evaluation), its derivatives by implicit
  differentiation.

Starts come from the data (a linearisation of the integrated law). Standard errors from
the Jacobian at the optimum (a direction below its rounding leaves the parameters on it
without one); the linearised interval exp(theta +- t se); with profiles,
both ends of every parameter where the re-optimised profile reaches
RSS (1 + F(level; 1, n - p)/(n - p)): trial points planned from the standard error, every
inner fit warm-started on the line through the two points solved nearest (the first along
the profile's tangent at the optimum), the crossing by brentq to 1E-4 in the
log-parameter, an end open where the profile stays under the threshold out to the law's
limit judged from the data's scales (Scales below); for the growth law, an inner
fit that ends above the threshold is repeated from the optimum's values of the others and
the lower taken (a warm start can lose its way along the valley where KS and Umax run off
together; without the repeat some ends were those of such fits).
The stopping tests are those
of the companion: 1E-10 in the log-parameters and a relative drop of 1E-15 for the
optimum, 1E-07 and 1E-10 for the inner fits of a profile.
"""
import math

import numpy as np
from scipy import optimize, special, stats

OPTIMUM_TOL = dict(xtol=1e-10, ftol=1e-15, gtol=1e-15)
INNER_TOL = dict(xtol=1e-7, ftol=1e-10, gtol=1e-15)
END_XTOL = 1e-4            # in the log-parameter
REACH = math.log(1e4)      # the plain fit's linearised interval: open beyond 1E+04 times the estimate
BEYOND = 1e4               # a profile's limit: this far beyond the data's scale


class Scales:
    """The data's scales, which set each parameter's limit for the profiles: a
    concentration constant from the smallest concentration measured (S0 included, a
    millionth of the largest at the least) over BEYOND to the largest times BEYOND; a yield
    X0 over those (X0/(largest BEYOND) to X0 BEYOND/smallest); a growth rate from
    1/(BEYOND last time) to BEYOND/first time; the two-parameter law's Umax the smallest
    concentration over BEYOND times the last time to the largest times BEYOND over the
    first time (times above 0)."""

    def __init__(self, s0, second, t, c):
        c = np.asarray(c, float)
        t = np.asarray(t, float)
        self.c_high = max(s0, float(np.max(c)))
        positive = c[c > 0]
        self.c_low = max(min(s0, float(np.min(positive))) if len(positive) else s0, 1e-6 * self.c_high)
        later = t[t > 0]
        self.t_first, self.t_last = (float(np.min(later)), float(np.max(later))) if len(later) else (1.0, 1.0)
        self.second = second

    def concentration(self):
        return self.c_low / BEYOND, self.c_high * BEYOND

    def yield_(self):
        return self.second / (self.c_high * BEYOND), self.second * BEYOND / self.c_low

    def growth_rate(self):
        return 1 / (BEYOND * self.t_last), BEYOND / self.t_first

    def enzyme_rate(self):
        return self.c_low / (BEYOND * self.t_last), self.c_high * BEYOND / self.t_first


class Saturation:
    """KS ln(S0/S) + S0 - S = Umax t; parameters KS, Umax."""

    def __init__(self, s0, second, t, c):
        self.s0, self.t, self.c = s0, np.asarray(t, float), np.asarray(c, float)

    def evaluate(self, theta):
        """S at every time and dS/dtheta (n x 2), theta = log-parameters."""
        ks, um = np.exp(theta)
        x = math.log(self.s0 / ks) + (self.s0 - um * self.t) / ks
        S = ks * special.wrightomega(x)
        den = ks + S
        J = np.empty((len(S), 2))
        J[:, 0] = ks * S * np.log(self.s0 / S) / den
        J[:, 1] = -um * self.t * S / den
        return S, J

    RESTARTS = False  # the profiles' inner fits need none

    def limits(self):
        sc = Scales(self.s0, 0.0, self.t, self.c)
        return [sc.concentration(), sc.enzyme_rate()]

    def start(self):
        """(S0 - S)/t = Umax - KS ln(S0/S)/t, a straight line through the data."""
        ok = (self.c > 0) & (self.c < self.s0) & (self.t > 0)
        t, c = self.t[ok], self.c[ok]
        y, x = (self.s0 - c) / t, np.log(self.s0 / c) / t
        ks, um = 0.0, 0.0
        if len(t) >= 2:
            slope, intercept = np.polyfit(x, y, 1)
            ks, um = -slope, intercept
        if not (ks > 0 and um > 0):
            ks, um = self.s0, 2 * (self.s0 - self.c[-1]) / self.t[-1]
        return np.log([ks, um])


class Growth:
    """COEFA ln(XB/X0) - COEFB ln(S/S0) = Umax t; parameters KS, YLD, Umax."""

    def __init__(self, s0, x0, t, c):
        self.s0, self.x0 = s0, x0
        self.t, self.c = np.asarray(t, float), np.asarray(c, float)
        self.y = np.zeros(len(self.t))  # ln(S/S0) of the last evaluation

    def evaluate(self, theta):
        ks, yld, um = np.exp(theta)
        s0, x0, t = self.s0, self.x0, self.t
        D = x0 + yld * s0
        B = ks * yld / D
        A = 1 + B
        ut = um * t
        y = np.where(np.isfinite(self.y), np.minimum(self.y, 0.0), 0.0)  # after a step that overflowed
        # COEFA ln(XB/X0) - COEFB ln(S/S0) as LX + COEFB (LX - y), LX = log1p(YLD (S0 - S)/X0):
        # exact where the yield or the substrate used is tiny.
        for _ in range(60):
            used = -s0 * np.expm1(y)  # S0 - S
            LX = np.log1p(yld * used / x0)
            f = LX + B * (LX - y) - ut
            step = f / (A * yld * s0 * np.exp(y) / (x0 + yld * used) + B)
            y = np.minimum(y + step, 0.0)
            if np.all(np.abs(step) <= 1e-14 * np.maximum(1.0, np.abs(y))):
                break
        self.y = y
        used = -s0 * np.expm1(y)
        S = s0 * np.exp(y)
        XB = x0 + yld * used
        LX = np.log1p(yld * used / x0)
        slope = A * yld * S / XB + B  # -S dF/dS
        J = np.empty((len(S), 3))
        J[:, 0] = ks * S * (yld / D) * (LX - y) / slope
        J[:, 1] = yld * S * ((ks * x0 / D**2) * (LX - y) + A * used / XB) / slope
        J[:, 2] = -um * t * S / slope
        return S, J

    RESTARTS = True  # KS and Umax may run off together: the profiles' inner fits need them

    def limits(self):
        sc = Scales(self.s0, self.x0, self.t, self.c)
        return [sc.concentration(), sc.yield_(), sc.growth_rate()]

    def start(self):
        """For each of five yields, the law is linear in KS and Umax:
        KS YLD (LX - LS)/D - Umax t = -LX; the best of the grid by the law's own RSS."""
        ok = (self.c > 0) & (self.c < self.s0) & (self.t > 0)
        t, c = self.t[ok], self.c[ok]
        best, best_rss = None, math.inf
        for yld in np.geomspace(0.02, 5, 5):
            D = self.x0 + yld * self.s0
            LX = np.log((self.x0 + yld * (self.s0 - c)) / self.x0)
            LS = np.log(c / self.s0)
            M = np.column_stack((yld * (LX - LS) / D, -t))
            (ks, um), *_ = np.linalg.lstsq(M, -LX, rcond=None)
            if not (ks > 0 and um > 0):
                continue
            theta = np.log([ks, yld, um])
            self.y = np.zeros(len(self.t))
            rss = float(np.sum((self.c - self.evaluate(theta)[0]) ** 2))
            if rss < best_rss:
                best, best_rss = theta, rss
        if best is None:
            best = np.log([0.1 * self.s0, 0.5, 0.5])
        self.y = np.zeros(len(self.t))
        return best


LAWS = {"solkar": (Saturation, ("KS", "Umax")), "varso": (Growth, ("KS", "YLD", "Umax"))}


class Residuals:
    """c - S and its Jacobian over the free log-parameters, from one evaluation: MINPACK
    asks for the Jacobian at the point whose residuals it has just had."""

    def __init__(self, law, theta, fixed=None):
        self.law, self.theta = law, np.array(theta, float)
        self.free = [i for i in range(len(theta)) if i != fixed]
        self.x = None

    def full(self, x):
        th = self.theta.copy()
        th[self.free] = x
        return th

    def fun(self, x):
        with np.errstate(all="ignore"):  # out at a profile's limits a step may overflow: handled below
            S, J = self.law.evaluate(self.full(x))
        if not (np.all(np.isfinite(S)) and np.all(np.isfinite(J))):
            # Beyond the doubles (a constant run off along a valley): a step MINPACK rejects.
            S, J = np.full(len(S), 1e100), np.zeros_like(J)
        self.x, self.r, self.J = x.copy(), self.law.c - S, -J[:, self.free]
        return self.r

    def jac(self, x):
        if self.x is None or not np.array_equal(x, self.x):
            self.fun(x)
        return self.J


def least_squares(law, theta, fixed=None, tol=OPTIMUM_TOL):
    """The optimum over the free log-parameters from theta; its log-parameters, RSS and Jacobian."""
    res = Residuals(law, theta, fixed)
    if not np.all(np.isfinite(theta)):
        return theta, math.inf, None
    r = optimize.least_squares(res.fun, theta[res.free], jac=res.jac, method="lm", **tol)
    return res.full(r.x), float(r.fun @ r.fun), r.jac


def profile_end(law, theta, rss, j, side, T, d, path, limit):
    """The value of parameter j where the profile reaches T on one side, None when open:
    the profile stays under T out to the limit (a log-parameter), or the estimate lies
    beyond it."""
    reach = side * (limit - theta[j])
    if not (reach > 0):
        return None
    solved = {}  # v: the optimum on the plane theta_j = v, and its RSS - T

    def g(v):
        """Warm-started on the line through the two points solved nearest v (the first
        along the tangent at the optimum)."""
        if v in solved:
            return solved[v][1]
        near = sorted(solved, key=lambda u: abs(u - v))[:2]
        th = solved[near[0]][0].copy()
        if len(near) == 2:
            th += (solved[near[1]][0] - th) * (v - near[0]) / (near[1] - near[0])
        else:
            th += path * (v - near[0])
        th[j] = v
        best, rss, _ = least_squares(law, th, fixed=j, tol=INNER_TOL)
        if law.RESTARTS and not (rss <= T):
            # Above the threshold: an end, or an inner fit that lost its way along the
            # valley. Again from the optimum's values of the others; the lower.
            th = theta.copy()
            th[j] = v
            b, r, _ = least_squares(law, th, fixed=j, tol=INNER_TOL)
            if r < rss:
                best, rss = b, r
        solved[v] = (best, rss - T)
        return rss - T

    solved[theta[j]] = (theta, rss - T)
    inner, h = theta[j], 0.92 * d
    plan = [0.92 * d, 1.08 * d]
    while True:
        h = min(plan.pop(0) if plan else 2 * h, reach)
        v = theta[j] + side * h
        if g(v) > 0:
            break
        if h >= reach:
            return None
        inner = v
    a, b = sorted((inner, v))
    return math.exp(optimize.brentq(g, a, b, xtol=END_XTOL))


def spread(J, s2):
    """Standard errors and the covariance of the log-parameters, (J'J)^-1 s2 by the
    singular values; a direction below the rounding of J (a singular value under
    sqrt(eps) of the largest) is not fixed by the data, and a parameter on it has an
    infinite error, not the zero a pseudo-inverse would give it."""
    _, sv, Vt = np.linalg.svd(J, full_matrices=False)
    keep = sv > 1.5e-8 * sv[0]
    cov = (Vt[keep].T / sv[keep] ** 2) @ Vt[keep] * s2
    se = np.sqrt(np.diag(cov))
    se[np.any(Vt[~keep] ** 2 > 1e-6, axis=0)] = math.inf
    return se, cov


def analyse(name, s0, second, t, c, profiles, level=0.95):
    """The fit of one curve: rss, values, standard errors and the interval ends."""
    cls, names = LAWS[name]
    law = cls(s0, second, t, c)
    theta, rss, J = least_squares(law, law.start())
    n, p = len(law.t), len(theta)
    dof = n - p
    se, cov = spread(J, rss / dof)
    f1 = stats.f.ppf(level, 1, dof)
    tq = math.sqrt(f1)
    out = {"rss": rss, "value": np.exp(theta), "se": np.exp(theta) * se, "lower": [], "upper": []}
    if not profiles:
        for j in range(p):
            closed = tq * se[j] < REACH
            out["lower"].append(math.exp(theta[j] - tq * se[j]) if closed else None)
            out["upper"].append(math.exp(theta[j] + tq * se[j]) if closed else None)
        return out
    T = rss * (1 + f1 / dof)
    limits = [(math.log(lo), math.log(hi)) for lo, hi in law.limits()]
    for j in range(p):
        finite = np.isfinite(se[j]) and se[j] > 0
        d = tq * se[j] if finite else 0.1
        # The profile's tangent at the optimum, d theta / d theta_j, for the first steps.
        path = cov[:, j] / cov[j, j] if finite else np.eye(p)[j]
        out["lower"].append(profile_end(law, theta, rss, j, -1, T, d, path, limits[j][0]))
        out["upper"].append(profile_end(law, theta, rss, j, +1, T, d, path, limits[j][1]))
    return out
