// The stage that lays out the 190 positions: their places in degrees.
#pragma once

#include "model/stage_status.h"

// Stores each position's radius and angle; cannot fail: stage_ok.
StageStatus fill_position_layout();
