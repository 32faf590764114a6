#pragma once

#include "sound/buffer/high.hpp"
