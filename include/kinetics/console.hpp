#pragma once
// The console layer: the programs' banner, menu, pauses, screens and report over a keyboard and a screen.

#include "core/console/console.hpp"
#include "core/console/data_file.hpp"
#include "core/console/front.hpp"
#include "core/console/keyboard.hpp"
#include "core/console/report.hpp"
#include "core/console/run.hpp"
#include "core/console/search_screen.hpp"
#include "core/console/variant.hpp"
