#include "app/assistant/toml_edit.hpp"

#include <gtest/gtest.h>
