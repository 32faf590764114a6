#pragma once
// The pack's controls, one header each: includers that want them all
// include this.

#include "framework/pack/button.hpp"
#include "framework/pack/checkbox.hpp"
#include "framework/pack/list_row.hpp"
#include "framework/pack/switch.hpp"
#include "framework/pack/tooltip.hpp"
