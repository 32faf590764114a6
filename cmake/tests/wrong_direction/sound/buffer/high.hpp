/*
 * Declares high(), which takes nothing and returns an int.
 */
#pragma once

int high();
