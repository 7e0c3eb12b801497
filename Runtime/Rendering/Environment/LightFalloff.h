#pragma once
// The light attenuation curve shared by per-object light set-up and the built-in attenuation
// texture: quadratic in the squared distance over the squared range, faded linearly to 0 over
// the last 36 % so a light ends exactly at its range. Pure functions, any thread.

// 25 / (range * range): the quadratic attenuation factor of a light of that range.
float LightRangeAttenuation(float range);
// t: squared distance over squared range. 1 / (1 + 25 t) below 0.64, fading to 0 at 1, 0 beyond.
float LightFalloff(float t);
// Entry index of {0, 1000, -1000}; light set-up compares importance differences with entry 1.
float LightConstant(int index);
