/*
 * Turns a club, a swing length and a shot selection into distances, launch angle and launch speed,
 * and picks a club for a wanted distance. A reading starts at the table for the current ball
 * model, finds one row by class and club, and passes through GetClubRecord, which scales the two
 * distances for the current golfer. Angle and speed also depend on the shared power meter, on the
 * golfer's selection and, for putts, on gAimDistance, so these must be up to date before a call.
 * ClubLaunchSetup joins the readings with a factor from the lie table into a velocity for the
 * ball.
 */
#include "course/physics/club_tables.h"

#include <algorithm>
#include <cmath>

#include "course/physics/ball_state.h"
#include "course/physics/lie_effect.h"
#include "course/terrain.h"
#include "hud/shot/shot_meter.h"

// Rows are found by position, so an inserted or dropped row shifts all those after it. Carry is
// not bounded by maxDistance: club 18 of class 0 has 92 against 90. Class 4 repeats the rows of
// class 1 for clubs 0 to 15 as a separate copy, so an edit to one does not reach the other. The
// extern declaration in the header gives this constexpr array external linkage; without it the
// array would be local to this file.
constexpr ClubRecord kStandardClubs[kClubClasses * kClubsPerClass] = {
    // class 0
    {250, 280, 7, 94.25f, 22.0f, 32.0f, 42.0f, -35.0f, 35.0f, 3},  // 0
    {242, 270, 8, 88.75f, 28.0f, 36.0f, 48.0f, -35.0f, 35.0f, 2},  // 1
    {234, 260, 9, 83.5f, 34.0f, 44.0f, 54.0f, -35.0f, 35.0f, 2},  // 2
    {226, 250, 9, 80.5f, 40.0f, 50.0f, 60.0f, -35.0f, 35.0f, 2},  // 3
    {210, 230, 8, 77.75f, 35.0f, 47.0f, 57.0f, -35.0f, 35.0f, 2},  // 4
    {202, 220, 10, 72.75f, 40.0f, 53.0f, 63.0f, -35.0f, 35.0f, 2},  // 5
    {203, 225, 10, 71.0f, 51.0f, 61.0f, 71.0f, -30.0f, 30.0f, 2},  // 6
    {194, 210, 12, 67.5f, 45.0f, 59.0f, 69.0f, -30.0f, 30.0f, 1},  // 7
    {186, 200, 14, 63.5f, 49.0f, 64.0f, 74.0f, -30.0f, 30.0f, 1},  // 8
    {180, 200, 11, 63.5f, 57.0f, 67.0f, 77.0f, -25.0f, 25.0f, 0},  // 9
    {173, 183, 16, 59.75f, 53.0f, 69.0f, 79.0f, -24.0f, 24.0f, 0},  // 10
    {157, 175, 12, 57.5f, 63.0f, 73.0f, 83.0f, -25.0f, 25.0f, 0},  // 11
    {160, 170, 18, 56.0f, 57.0f, 74.0f, 84.0f, -23.0f, 23.0f, 0},  // 12
    {151, 160, 20, 54.0f, 61.0f, 79.0f, 89.0f, -22.0f, 22.0f, -1},  // 13
    {132, 140, 22, 49.0f, 65.0f, 84.0f, 94.0f, -21.0f, 21.0f, -1},  // 14
    {123, 130, 24, 46.75f, 69.0f, 89.0f, 99.0f, -20.0f, 20.0f, -1},  // 15
    {104, 110, 29, 42.25f, 74.0f, 87.0f, 100.0f, -19.0f, 19.0f, -2},  // 16
    {98, 102, 33, 40.5f, 70.0f, 75.0f, 100.0f, -18.0f, 18.0f, -2},  // 17
    {92, 90, 35, 37.0f, 50.0f, 62.5f, 85.0f, -17.0f, 17.0f, -2},  // 18
    {63, 60, 37, 29.5f, 50.0f, 69.0f, 90.0f, -16.0f, 16.0f, 0},  // 19
    {53, 53, 0, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 1
    {33, 60, 8, 37.0f, 0.0f, 5.0f, 15.0f, -5.0f, 5.0f, 6},  // 0
    {34, 60, 9, 35.2f, 2.0f, 7.0f, 17.0f, -5.0f, 5.0f, 6},  // 1
    {37, 60, 11, 33.0f, 4.0f, 9.0f, 19.0f, -5.0f, 5.0f, 5},  // 2
    {38, 60, 13, 31.4f, 6.0f, 11.0f, 21.0f, -5.0f, 5.0f, 5},  // 3
    {37, 60, 12, 32.2f, 4.0f, 9.0f, 23.0f, -5.0f, 5.0f, 3},  // 4
    {40, 60, 15, 30.3f, 5.0f, 10.0f, 25.0f, -5.0f, 5.0f, 2},  // 5
    {41, 60, 17, 29.2f, 9.0f, 14.0f, 24.0f, -5.0f, 5.0f, 4},  // 6
    {42, 60, 18, 29.0f, 6.0f, 11.0f, 27.0f, -5.0f, 5.0f, 2},  // 7
    {45, 60, 21, 28.2f, 7.0f, 12.0f, 29.0f, -5.0f, 5.0f, 1},  // 8
    {45, 60, 21, 28.2f, 12.0f, 17.0f, 27.0f, -5.0f, 5.0f, 1},  // 9
    {46, 60, 24, 27.9f, 8.0f, 13.0f, 31.0f, -5.0f, 5.0f, 0},  // 10
    {47, 60, 25, 27.5f, 15.0f, 20.0f, 30.0f, -5.0f, 5.0f, 1},  // 11
    {47, 60, 27, 27.5f, 9.0f, 15.0f, 34.0f, -5.0f, 5.0f, 0},  // 12
    {49, 60, 30, 27.3f, 11.0f, 17.0f, 37.0f, -5.0f, 5.0f, -2},  // 13
    {50, 60, 33, 27.2f, 13.0f, 19.0f, 40.0f, -5.0f, 5.0f, -2},  // 14
    {51, 60, 36, 27.1f, 15.0f, 22.0f, 44.0f, -5.0f, 5.0f, -2},  // 15
    {53, 60, 39, 27.2f, 17.0f, 25.0f, 48.0f, -5.0f, 5.0f, -3},  // 16
    {54, 60, 42, 27.2f, 19.0f, 30.0f, 54.0f, -5.0f, 5.0f, -3},  // 17
    {55, 60, 45, 27.2f, 21.0f, 35.0f, 60.0f, -5.0f, 5.0f, -2},  // 18
    {56, 60, 48, 28.2f, 23.0f, 40.0f, 66.0f, -5.0f, 5.0f, 0},  // 19
    {53, 53, 0, 27.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 2
    {9, 30, 6, 23.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 3},  // 0
    {10, 30, 7, 22.9f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 3},  // 1
    {11, 30, 8, 22.1f, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f, 3},  // 2
    {11, 30, 9, 21.7f, 0.0f, 2.0f, 6.0f, 0.0f, 0.0f, 3},  // 3
    {11, 30, 10, 21.0f, 0.0f, 2.0f, 7.0f, 0.0f, 0.0f, 1},  // 4
    {12, 30, 11, 20.5f, 0.0f, 3.0f, 9.0f, 0.0f, 0.0f, 1},  // 5
    {14, 30, 12, 21.4f, 1.0f, 4.0f, 9.0f, 0.0f, 0.0f, 1},  // 6
    {13, 30, 12, 21.3f, 1.0f, 4.0f, 11.0f, 0.0f, 0.0f, 1},  // 7
    {14, 30, 13, 20.8f, 2.0f, 5.0f, 13.0f, 0.0f, 0.0f, 1},  // 8
    {16, 30, 15, 20.2f, 3.0f, 6.0f, 11.0f, 0.0f, 0.0f, 1},  // 9
    {15, 30, 14, 20.6f, 3.0f, 6.0f, 15.0f, 0.0f, 0.0f, 0},  // 10
    {17, 30, 18, 19.5f, 4.0f, 8.0f, 13.0f, 0.0f, 0.0f, 0},  // 11
    {16, 30, 15, 20.3f, 4.0f, 7.0f, 17.0f, 0.0f, 0.0f, -1},  // 12
    {17, 30, 17, 19.7f, 5.0f, 8.0f, 19.0f, 0.0f, 0.0f, -2},  // 13
    {17, 30, 19, 19.2f, 6.0f, 9.0f, 21.0f, 0.0f, 0.0f, -2},  // 14
    {18, 30, 21, 19.0f, 7.0f, 10.0f, 23.0f, 0.0f, 0.0f, -3},  // 15
    {19, 30, 23, 18.6f, 8.0f, 12.0f, 27.0f, 0.0f, 0.0f, -4},  // 16
    {20, 30, 25, 18.4f, 9.0f, 14.0f, 31.0f, 0.0f, 0.0f, -5},  // 17
    {20, 30, 27, 18.2f, 10.0f, 16.0f, 35.0f, 0.0f, 0.0f, -4},  // 18
    {21, 30, 29, 18.0f, 11.0f, 18.0f, 39.0f, 0.0f, 0.0f, -2},  // 19
    {53, 53, 0, 13.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 3
    {3, 15, 7, 13.75f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2},  // 0
    {3, 15, 7, 13.75f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2},  // 1
    {3, 15, 8, 13.3f, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f, 2},  // 2
    {3, 15, 9, 13.1f, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f, 1},  // 3
    {4, 15, 10, 12.9f, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f, 0},  // 4
    {4, 15, 11, 12.9f, 0.0f, 2.0f, 6.0f, 0.0f, 0.0f, 0},  // 5
    {4, 15, 12, 12.6f, 0.0f, 2.0f, 6.0f, 0.0f, 0.0f, 1},  // 6
    {4, 15, 12, 12.6f, 0.0f, 2.0f, 7.0f, 0.0f, 0.0f, 0},  // 7
    {5, 15, 13, 12.6f, 0.0f, 3.0f, 7.0f, 0.0f, 0.0f, 0},  // 8
    {5, 15, 15, 12.3f, 1.0f, 4.0f, 8.0f, 0.0f, 0.0f, 0},  // 9
    {5, 15, 14, 12.4f, 1.0f, 4.0f, 8.0f, 0.0f, 0.0f, -1},  // 10
    {6, 15, 18, 12.0f, 1.0f, 4.0f, 9.0f, 0.0f, 0.0f, -1},  // 11
    {5, 15, 15, 12.6f, 2.0f, 5.0f, 10.0f, 0.0f, 0.0f, -2},  // 12
    {6, 15, 17, 12.0f, 2.0f, 5.0f, 11.0f, 0.0f, 0.0f, -3},  // 13
    {6, 15, 19, 12.0f, 3.0f, 6.0f, 12.0f, 0.0f, 0.0f, -3},  // 14
    {7, 15, 21, 12.45f, 3.0f, 6.0f, 13.0f, 0.0f, 0.0f, -4},  // 15
    {8, 15, 23, 12.4f, 4.0f, 7.0f, 14.0f, 0.0f, 0.0f, -5},  // 16
    {8, 15, 25, 11.9f, 4.0f, 7.0f, 15.0f, 0.0f, 0.0f, -6},  // 17
    {9, 15, 27, 12.2f, 5.0f, 8.0f, 16.0f, 0.0f, 0.0f, -5},  // 18
    {9, 15, 29, 12.2f, 5.0f, 8.0f, 17.0f, 0.0f, 0.0f, -3},  // 19
    {53, 53, 1, 13.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 4
    {33, 60, 8, 37.0f, 0.0f, 5.0f, 15.0f, -5.0f, 5.0f, 6},  // 0
    {34, 60, 9, 35.2f, 2.0f, 7.0f, 17.0f, -5.0f, 5.0f, 6},  // 1
    {37, 60, 11, 33.0f, 4.0f, 9.0f, 19.0f, -5.0f, 5.0f, 5},  // 2
    {38, 60, 13, 31.4f, 6.0f, 11.0f, 21.0f, -5.0f, 5.0f, 5},  // 3
    {37, 60, 12, 32.2f, 4.0f, 9.0f, 23.0f, -5.0f, 5.0f, 3},  // 4
    {40, 60, 15, 30.3f, 5.0f, 10.0f, 25.0f, -5.0f, 5.0f, 2},  // 5
    {41, 60, 17, 29.2f, 9.0f, 14.0f, 24.0f, -5.0f, 5.0f, 4},  // 6
    {42, 60, 18, 29.0f, 6.0f, 11.0f, 27.0f, -5.0f, 5.0f, 2},  // 7
    {45, 60, 21, 28.2f, 7.0f, 12.0f, 29.0f, -5.0f, 5.0f, 1},  // 8
    {45, 60, 21, 28.2f, 12.0f, 17.0f, 27.0f, -5.0f, 5.0f, 1},  // 9
    {46, 60, 24, 27.9f, 8.0f, 13.0f, 31.0f, -5.0f, 5.0f, 0},  // 10
    {47, 60, 25, 27.5f, 15.0f, 20.0f, 30.0f, -5.0f, 5.0f, 1},  // 11
    {47, 60, 27, 27.5f, 9.0f, 15.0f, 34.0f, -5.0f, 5.0f, 0},  // 12
    {49, 60, 30, 27.3f, 11.0f, 17.0f, 37.0f, -5.0f, 5.0f, -2},  // 13
    {50, 60, 33, 27.2f, 13.0f, 19.0f, 40.0f, -5.0f, 5.0f, -2},  // 14
    {51, 60, 36, 27.1f, 15.0f, 22.0f, 44.0f, -5.0f, 5.0f, -2},  // 15
    {30, 34, 53, 21.0f, 5.0f, 10.0f, 15.0f, 0.0f, 0.0f, 7},  // 16
    {27, 30, 57, 20.0f, 10.0f, 15.0f, 20.0f, 0.0f, 0.0f, 6},  // 17
    {23, 25, 61, 19.0f, 15.0f, 20.0f, 25.0f, 0.0f, 0.0f, 5},  // 18
    {19, 20, 65, 18.0f, 20.0f, 25.0f, 30.0f, 0.0f, 0.0f, 4},  // 19
    {53, 53, 1, 27.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
};
// Same layout as the standard table. Because class 4 is zero here, shot selection 11 under this
// model reads distances of 0, and a caller that divides by one has to allow for that.
constexpr ClubRecord kAlternateClubs[kClubClasses * kClubsPerClass] = {
    // class 0
    {250, 280, 10, 72.8f, 35.0f, 50.0f, 57.0f, -25.0f, 25.0f, 2},  // 0
    {242, 270, 11, 70.3f, 34.0f, 50.0f, 58.0f, -25.0f, 25.0f, 2},  // 1
    {233, 260, 12, 67.82f, 35.0f, 50.0f, 59.0f, -30.0f, 30.0f, 2},  // 2
    {223, 250, 12, 66.54f, 35.0f, 50.0f, 60.0f, -30.0f, 30.0f, 2},  // 3
    {204, 230, 12, 64.0f, 30.0f, 50.0f, 59.0f, -25.0f, 25.0f, 2},  // 4
    {195, 220, 14, 60.3f, 30.0f, 50.0f, 60.0f, -30.0f, 30.0f, 2},  // 5
    {193, 225, 16, 59.3f, 30.0f, 50.0f, 59.0f, -35.0f, 35.0f, 2},  // 6
    {189, 210, 16, 57.2f, 30.0f, 52.0f, 60.0f, -40.0f, 40.0f, 1},  // 7
    {181, 200, 18, 54.3f, 33.0f, 53.0f, 61.0f, -45.0f, 45.0f, 1},  // 8
    {181, 200, 17, 55.0f, 33.0f, 53.0f, 62.0f, -50.0f, 50.0f, 0},  // 9
    {169, 185, 20, 51.0f, 37.0f, 53.0f, 63.0f, -50.0f, 50.0f, 0},  // 10
    {157, 175, 19, 50.7f, 37.0f, 53.0f, 60.0f, -50.0f, 50.0f, 0},  // 11
    {155, 170, 22, 47.8f, 39.0f, 53.0f, 71.0f, -50.0f, 50.0f, 0},  // 12
    {147, 160, 24, 45.6f, 39.0f, 50.0f, 65.0f, -50.0f, 50.0f, -2},  // 13
    {129, 140, 26, 42.0f, 37.0f, 45.0f, 60.0f, -50.0f, 50.0f, -2},  // 14
    {121, 130, 28, 40.0f, 27.0f, 40.0f, 54.0f, -50.0f, 50.0f, -2},  // 15
    {103, 110, 30, 36.3f, 28.0f, 40.0f, 55.0f, -50.0f, 50.0f, -2},  // 16
    {84, 90, 31, 32.5f, 25.0f, 35.0f, 50.0f, -50.0f, 50.0f, -2},  // 17
    {75, 80, 32, 30.4f, 25.0f, 35.0f, 50.0f, -50.0f, 50.0f, -2},  // 18
    {56, 60, 33, 26.0f, 25.0f, 35.0f, 50.0f, -50.0f, 50.0f, -2},  // 19
    {53, 53, 1, 13.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 1
    {36, 60, 12, 31.5f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 6},  // 0
    {36, 60, 12, 31.5f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 6},  // 1
    {36, 60, 12, 31.5f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 5},  // 2
    {36, 60, 12, 31.5f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 5},  // 3
    {38, 60, 13, 31.2f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 3},  // 4
    {40, 60, 15, 30.1f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 2},  // 5
    {40, 60, 14, 31.0f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 4},  // 6
    {42, 59, 16, 29.8f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 2},  // 7
    {45, 60, 18, 29.4f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 1},  // 8
    {43, 60, 17, 29.5f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 1},  // 9
    {47, 60, 19, 29.5f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 0},  // 10
    {47, 60, 20, 28.8f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 1},  // 11
    {49, 60, 22, 28.4f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, 0},  // 12
    {49, 60, 23, 27.9f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, -2},  // 13
    {50, 60, 24, 27.8f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, -2},  // 14
    {52, 60, 25, 27.9f, 0.0f, 5.0f, 10.0f, 0.0f, 0.0f, -2},  // 15
    {53, 60, 26, 27.6f, 0.0f, 5.0f, 10.0f, 0.0f, 0.0f, -3},  // 16
    {53, 60, 27, 27.5f, 0.0f, 5.0f, 10.0f, 0.0f, 0.0f, -3},  // 17
    {55, 60, 28, 27.6f, 0.0f, 5.0f, 11.0f, 0.0f, 0.0f, -2},  // 18
    {57, 60, 29, 27.8f, 2.0f, 7.0f, 11.0f, 0.0f, 0.0f, -2},  // 19
    {53, 53, 1, 13.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 2
    {7, 30, 9, 16.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3},  // 0
    {7, 30, 9, 16.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3},  // 1
    {7, 30, 9, 16.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3},  // 2
    {7, 30, 9, 16.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3},  // 3
    {9, 30, 10, 17.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1},  // 4
    {9, 30, 10, 17.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1},  // 5
    {9, 30, 10, 17.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1},  // 6
    {9, 30, 10, 17.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1},  // 7
    {10, 30, 11, 17.2f, 10.0f, 10.0f, 15.0f, 0.0f, 0.0f, 1},  // 8
    {10, 30, 11, 17.2f, 10.0f, 10.0f, 15.0f, 0.0f, 0.0f, 1},  // 9
    {14, 30, 12, 17.0f, 3.0f, 3.0f, 8.0f, 0.0f, 0.0f, 0},  // 10
    {14, 30, 12, 17.0f, 3.0f, 3.0f, 8.0f, 0.0f, 0.0f, 0},  // 11
    {15, 30, 14, 18.7f, 20.0f, 26.0f, 33.0f, 0.0f, 0.0f, 0},  // 12
    {17, 30, 16, 17.5f, 5.0f, 10.0f, 15.0f, 0.0f, 0.0f, -2},  // 13
    {21, 30, 18, 20.0f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, -2},  // 14
    {22, 30, 19, 20.0f, 0.0f, 4.0f, 10.0f, 0.0f, 0.0f, -2},  // 15
    {25, 30, 25, 19.0f, 0.0f, 5.0f, 11.0f, 0.0f, 0.0f, -2},  // 16
    {25, 30, 25, 19.0f, 0.0f, 5.0f, 11.0f, 0.0f, 0.0f, -2},  // 17
    {27, 30, 29, 18.8f, 0.0f, 5.0f, 11.0f, 0.0f, 0.0f, -2},  // 18
    {27, 30, 29, 18.8f, 0.0f, 5.0f, 11.0f, 0.0f, 0.0f, -2},  // 19
    {53, 53, 1, 13.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 3
    {3, 15, 6, 12.8f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 3},  // 0
    {3, 15, 6, 12.8f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 3},  // 1
    {3, 15, 7, 12.33f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 2},  // 2
    {3, 15, 7, 12.33f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 2},  // 3
    {4, 15, 8, 12.18f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 1},  // 4
    {4, 15, 9, 12.13f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0},  // 5
    {4, 15, 8, 12.18f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 2},  // 6
    {4, 15, 10, 12.0f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, -1},  // 7
    {5, 15, 11, 12.05f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, -1},  // 8
    {4, 15, 10, 12.0f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0},  // 9
    {5, 15, 12, 12.0f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0},  // 10
    {5, 15, 11, 12.05f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0},  // 11
    {6, 15, 13, 12.0f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0},  // 12
    {6, 15, 14, 11.8f, 4.0f, 4.0f, 4.0f, 0.0f, 0.0f, 1},  // 13
    {7, 15, 15, 12.0f, 6.0f, 6.0f, 6.0f, 0.0f, 0.0f, 1},  // 14
    {7, 15, 16, 12.2f, 9.0f, 9.0f, 9.0f, 0.0f, 0.0f, 2},  // 15
    {8, 15, 18, 12.3f, 10.0f, 10.0f, 10.0f, 0.0f, 0.0f, 3},  // 16
    {9, 15, 19, 12.55f, 10.0f, 10.0f, 10.0f, 0.0f, 0.0f, 3},  // 17
    {9, 15, 20, 12.7f, 13.0f, 13.0f, 13.0f, 0.0f, 0.0f, 3},  // 18
    {10, 15, 22, 12.74f, 15.0f, 15.0f, 15.0f, 0.0f, 0.0f, 4},  // 19
    {53, 53, 1, 13.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},  // 20
    // class 4: no data, every record zero (value-initialised)
};

// Must stay ascending, because GetClubLaunchSpeed stops at the first entry that is not below the
// putt, and above zero, because the standard model divides by the entry. Both speed tables run
// parallel to it, index for index.
const float kPuttFeet[kPuttTableSize] = {4.0f, 8.0f, 20.0f, 40.0f, 80.0f, 160.0f};
const float kPuttSpeedStandard[kPuttTableSize] = {1.5f, 2.5f, 4.75f, 8.75f, 17.5f, 27.5f};
// Used as plain steps without blending: putts of 15 and 20 feet both get 4.66.
const float kPuttSpeedAlternate[kPuttTableSize] = {2.076f, 2.96f, 4.66f, 6.63f, 9.49f, 13.8f};

uint8_t gCurrentLieCode = kSurfTee;

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kSteepest = 1.5393804f;  // 88.2 degrees
constexpr float kVertical2 = 1.6022123f;  // 91.8 degrees

// A club out of range is moved to the nearest valid number instead of being rejected, so -1 reads
// as club 0. The row lookup relies on this, and on kClubCount not exceeding kClubsPerClass, to
// stay inside the chosen class.
int ValidClub(int club) { return std::clamp(club, 0, kClubCount - 1); }

const ClubRecord *CurrentTable() { return GameLink().CurrentBallAltModel() ? kAlternateClubs : kStandardClubs; }

const ClubRecord &TableRecord(int club, int shotSelection) {
  // Selection 5 with club 3 is class 2, so the row is 2 * 21 + 3 = 45. ClubClassOf answers 0 to 4
  // for any selection, which keeps the row inside the table.
  return CurrentTable()[ClubClassOf(shotSelection) * kClubsPerClass + ValidClub(club)];
}

// Swing length scaling, never for the putter.
int ScaleUnlessPutter(int club, int distance, int swingLength) {
  return club == kPutter ? distance : ScaleDistanceByShotType(distance, swingLength);
}
}  // namespace

int ClubClassOf(int shotSelection) {
  switch (shotSelection) {
    case 4:
    case 10:
      return 1;
    case 5:
      return 2;
    case 6:
      return 3;
    case 11:
      return 4;
    default:
      return 0;
  }
}

const ClubRecord &GetClubRecord(int club, int shotSelection, int raw) {
  const ClubRecord &rec = TableRecord(club, shotSelection);
  if (raw) return rec;
  // One slot per club, shared by all callers and refilled on each call that is not raw. A returned
  // reference therefore changes when the same club is read again with another selection, so copy
  // the values that must outlive the next call.
  static ClubRecord perClub[kClubCount];
  const int c = ValidClub(club);
  ClubRecord &out = perClub[c];
  out = rec;
  const int percent = GameLink().CurrentGolfer().clubDistancePercent[c];
  // Only the two distances follow the golfer's percent; angle, speed and spins keep their table
  // values. The result is truncated, so a carry of 242 at 95 percent is 229.9 and becomes 229.
  if (percent != 100) {
    out.carry = static_cast<int32_t>(static_cast<float>(out.carry) * static_cast<float>(percent) / 100.0f);
    out.maxDistance =
        static_cast<int32_t>(static_cast<float>(out.maxDistance) * static_cast<float>(percent) / 100.0f);
  }
  return out;
}

// Distance from the middle back spin down to the low end, so it is zero or negative for the rows
// of both tables. Standard club 0 in class 0 gives 22 - 32 = -10, and ClubRecordHighDelta gives 42
// - 32 = 10.
float ClubRecordLowDelta(const GolferShotRecord &p) {
  const ClubRecord &r = GetClubRecord(p.club, p.shotSelection);
  return r.backSpinLow - r.backSpinMid;
}

float ClubRecordHighDelta(const GolferShotRecord &p) {
  const ClubRecord &r = GetClubRecord(p.club, p.shotSelection);
  return r.backSpinHigh - r.backSpinMid;
}

int ScaleDistanceByShotType(int distance, int swingLength) {
  // The cast drops the fraction instead of rounding: 242 at swing length 1 is 217.8 and becomes
  // 217. Swing lengths other than 1 and 2 leave the distance whole.
  if (swingLength == 1) return static_cast<int>(static_cast<float>(distance) * 0.9f);
  if (swingLength == 2) return static_cast<int>(static_cast<float>(distance) * 0.8f);
  return distance;
}

// Passes selection 0, so the answer comes from class 0 whatever shot the golfer has selected. The
// golfer's distance percent is still included.
int GetClubDistanceFairway(int club, int swingLength) {
  return ScaleUnlessPutter(club, GetClubRecord(club, 0).carry, swingLength);
}

int GetClubMaxDistanceFairway(int club, int swingLength) {
  return ScaleUnlessPutter(club, GetClubRecord(club, 0).maxDistance, swingLength);
}

// Unlike GetClubCarryDistance, this applies no extra reduction for selections 8 and 9.
int GetClubMaxDistance(int club, int swingLength, int shotSelection) {
  return ScaleUnlessPutter(club, GetClubRecord(club, shotSelection).maxDistance, swingLength);
}

int GetClubCarryDistance(int club, int swingLength, int shotSelection) {
  int d = ScaleUnlessPutter(club, GetClubRecord(club, shotSelection).carry, swingLength);
  // Selections 8 and 9 have no class of their own and read class 0, so their shorter carry is made
  // here. It works on the already truncated value: 242 at swing length 1 is 217, and selection 9
  // then gives 173.6, cut to 173. The putter is not exempt from this step.
  if (shotSelection == 9) d = static_cast<int>(static_cast<float>(d) * 0.8f);
  else if (shotSelection == 8) d = static_cast<int>(static_cast<float>(d) * 0.95f);
  return d;
}

float GetClubLaunchAngle(int club, float power, float lieFactor) {
  const int sel = GameLink().CurrentGolfer().shotSelection;
  const float a = static_cast<float>(GetClubRecord(club, sel).launchAngle);
  // A power of exactly 0 means "not given" and is replaced by the meter's target power, so a
  // caller cannot ask for the angle at zero power.
  const float p = power != 0.0f ? power : gPowerMeter.targetPower;
  // The spin setting tilts the club's own angle in proportion to power and lie. With an angle of
  // 10, a setting of 25, power 1 and lie factor 1 the result is 10 + 25 * 1 * 10 / 50 = 15
  // degrees. A lie factor of 0 leaves the table angle as it is.
  return a + gPowerMeter.backSpinSetting * p * a / 50.0f * lieFactor;
}

float GetClubLaunchSpeed(int club, int swingLength) {
  const int sel = GameLink().CurrentGolfer().shotSelection;
  // Putts return from this branch, so swing length, shot selection and the back spin setting have
  // no effect on them. The aim distance is in yards and the table in feet, hence the factor 3.
  if (ValidClub(club) == kPutter) {
    const float feet = gAimDistance * 3.0f;
    // Stops at the first entry at or above the putt, or at the last one for putts longer than the
    // table.
    int i = 0;
    while (i < kPuttTableSize - 1 && kPuttFeet[i] < feet) ++i;
    if (GameLink().CurrentBallAltModel()) return kPuttSpeedAlternate[i];
    const float t = kPuttFeet[i], s = kPuttSpeedStandard[i];
    // Lowers the entry's speed by up to 18.6 percent as the putt gets shorter than the entry. For
    // 15 feet the entry is 20 feet at 4.75, so the cut is 5 / 20 * 0.186 = 0.0465 and the speed
    // about 4.53. Beyond 160 feet the difference turns negative and raises the speed instead: 240
    // feet gives 27.5 * 1.093, about 30.06.
    return s - (t - feet) / t * 0.186f * s;
  }
  float v = GetClubRecord(club, sel).launchSpeed;
  // These factors differ from the 0.9 and 0.8 used for distances, because carry grows roughly with
  // the square of the speed: 0.94 squared is about 0.88 and 0.89 squared about 0.79.
  if (swingLength == 1) v *= 0.94f;
  else if (swingLength == 2) v *= 0.89f;
  if (sel == 9) v *= 0.8f;
  else if (sel == 8) v *= 0.95f;
  // Back spin costs speed: a setting of 50 leaves 80 percent, while -50 gives 120 percent.
  return v * (1.0f - gPowerMeter.backSpinSetting / 50.0f * 0.2f);
}

// A custom golfer's strength is the percent stored for the club in hand, so it changes with
// g.club. Other golfers have one value for all clubs. The shape is written only when the caller
// passes a pointer.
float GolferStrength(const GolferShotRecord &g, int *shape) {
  if (g.custom) {
    if (shape) *shape = g.clubShape;
    return static_cast<float>(g.clubDistancePercent[ValidClub(g.club)]) / 100.0f;
  }
  if (shape) *shape = g.shotShape;
  // Only 19 percent of the difference from 270 counts: a driving distance of 300 gives 275.7 /
  // 270, about 1.021, and 270 gives exactly 1.
  return ((static_cast<float>(g.drivingDistance) - 270.0f) * 0.19f + 270.0f) / 270.0f;
}

// Returns a club number, not a yes or no. The search runs from the highest club number down and
// takes the first club in the bag that reaches the distance. With a full bag, standard class 0
// carries, swing length 0, 100 percent and strength 1, a distance of 155 passes club 13 (151) and
// settles on club 12 (160); with useMaxDistance club 13 (160) is enough.
int IsClubUsableFromLie(const GolferShotRecord &g, uint8_t lieCode, float distance, int useMaxDistance) {
  if (g.shotSelection == 7 || (g.bag & kFullBag) == (1u << kPutter)) return kPutter;
  const float strength = GolferStrength(g);
  // Selection 11 leaves clubs 17 to 19 out of the search. The distances compared below are still
  // those of class 0.
  const int first = g.shotSelection == 11 ? 16 : 19;
  int best = -1;
  float bestReach = -1.0f;
  int chosen = -1;
  for (int c = first; c >= 0; --c) {
    if (!(g.bag & (1u << c))) continue;
    const int d = useMaxDistance ? GetClubMaxDistanceFairway(c, g.swingLength) : GetClubDistanceFairway(c, g.swingLength);
    const float reach = static_cast<float>(d) * strength;
    // The margin of 0.05 lets a club through when the distance is above its reach by no more than
    // that fraction of a yard.
    if (reach >= distance - 0.05f) {
      chosen = c;
      break;
    }
    // Remembers the longest reach for the case that no club is enough. The last club tried would
    // not do, since reach does not grow steadily: in standard class 0 club 11 carries 157 and club
    // 12 carries 160. On a tie the higher club number stays.
    if (reach > bestReach) {
      bestReach = reach;
      best = c;
    }
  }
  // The putter is the answer when none of the searched clubs is in the bag.
  if (chosen < 0) chosen = best >= 0 ? best : kPutter;
  // Club 0 is kept only on the tee; from other lies the bag names the replacement.
  if (chosen == 0 && lieCode != kSurfTee) chosen = g.NextClubInBag(0);
  return chosen;
}

// Speed and angle take the shot selection from the current golfer, not from g, which supplies just
// the club and the swing length. The ball's surface type and lie variant have to be set
// beforehand, because they select the lie factor.
void ClubLaunchSetup(BallState &ball, const Vec3 &target, const GolferShotRecord &g) {
  const Vec3 d = Vec3Subtract(target, ball.position);
  const int full = GetClubDistanceFairway(g.club, g.swingLength);
  // full can be 0, for example with a distance percent of 0, and the division is then skipped.
  // Targets beyond the carry are clamped to full power, so the ball is not sent faster than the
  // club allows.
  float p = full > 0 ? Vec3LengthXY(d) / static_cast<float>(full) : 0.0f;
  p = std::clamp(p, 0.0f, 1.0f);
  // The square root matches carry growing roughly with the square of speed: a target at a quarter
  // of the carry gets half the speed.
  const float speed = GetClubLaunchSpeed(g.club, g.swingLength) * std::sqrt(p);
  const uint8_t code = static_cast<uint8_t>(ball.surfaceType << 4);
  float angle = GetClubLaunchAngle(g.club, p, LookupLieEffect(code, ball.lieVariant).backSpinFactor) * 0.8f *
                kDegToRad;
  // The tangent runs off to infinity and changes sign at 90 degrees, so angles in the narrow band
  // around it are pulled back to its lower edge.
  if (angle > kSteepest && angle < kVertical2) angle = kSteepest;
  // The tangent turns the distance into a rise, and normalising then leaves the length to speed
  // alone. A level target with a 45 degree angle gives equal horizontal and vertical parts.
  const Vec3 dir = Vec3Normalize(Vec3{d.x, d.y, Vec3Length(d) * std::tan(angle)});
  const Vec3 v = Vec3Scale(dir, speed);
  ball.SetVelocity(v);
  ball.SetSpin(v, 0.0f, 0.0f);
}

const ClubIndexEntry *ClubIndexRecord(int club) {
  // Built once on the first call and kept for the rest of the run, so returned pointers stay
  // valid. It copies standard class 0 unscaled, whatever the ball model or golfer.
  static const auto kIndex = [] {
    struct Table {
      ClubIndexEntry e[22];
    } t{};
    for (int c = 0; c < kClubCount; ++c) {
      const ClubRecord &r = kStandardClubs[c];
      t.e[c] = {static_cast<uint16_t>(c), static_cast<uint16_t>(r.carry), static_cast<uint16_t>(r.maxDistance),
                static_cast<uint16_t>(r.launchAngle)};
    }
    t.e[21] = {21, 0, 0, 0};
    return t;
  }();
  // Numbers outside 0 to 21 give a null pointer instead of being clamped, so callers must test the
  // result.
  if (club < 0 || club > 21) return nullptr;
  return &kIndex.e[club];
}
