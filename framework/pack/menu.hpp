#pragma once
// Popup menus and the components that open them, one header each:
// includers that want them all include this.

#include "framework/pack/context_menu.hpp"
#include "framework/pack/dropdown.hpp"
#include "framework/pack/popup_menu.hpp"
