#include "mechanics/runge_kutta.h"

const RungeKuttaMethod g_rungeKutta[kRungeKuttaMethods] = {
    // explicit Euler
    {0, false, {}, {}, {}},
    // explicit midpoint
    {1, false, {{0.5, {0.5}}}, {0, 1}, {}},
    // Heun, keeping the third-order strong-stability-preserving result of the same stages
    {2, true, {{1.0, {1.0}}, {0.5, {0.25, 0.25}}}, {0.5, 0.5, 0}, {1.0 / 6, 1.0 / 6, 2.0 / 3}},
    // classical fourth order
    {3, false, {{0.5, {0.5}}, {0.5, {0, 0.5}}, {1.0, {0, 0, 1}}}, {1.0 / 6, 1.0 / 3, 1.0 / 3, 1.0 / 6}, {}},
    // Kutta-Merson
    {4,
     true,
     {{1.0 / 3, {1.0 / 3}}, {1.0 / 3, {1.0 / 6, 1.0 / 6}}, {0.5, {0.125, 0, 0.375}}, {1.0, {0.5, 0, -1.5, 2}}},
     {0.5, 0, -1.5, 2, 0},
     {1.0 / 6, 0, 0, 2.0 / 3, 1.0 / 6}},
};
