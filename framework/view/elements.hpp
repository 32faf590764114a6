#pragma once
// The elements, one header each: includers that want them all include this.

#include "framework/view/anchored.hpp"
#include "framework/view/animation.hpp"
#include "framework/view/canvas_element.hpp"
#include "framework/view/child.hpp"
#include "framework/view/component_element.hpp"
#include "framework/view/deferred.hpp"
#include "framework/view/div.hpp"
#include "framework/view/img.hpp"
#include "framework/view/open_window.hpp"
#include "framework/view/svg.hpp"
#include "framework/view/text.hpp"
#include "framework/view/uniform_list.hpp"
#include "framework/view/view_element.hpp"
