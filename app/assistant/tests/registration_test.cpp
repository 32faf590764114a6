#include "app/assistant/registration.hpp"

#include <gtest/gtest.h>
