#pragma once

// Registers the images and sounds under ":/images/" and ":/sounds/". Call once at start-up, before
// the first image is looked up; further calls do nothing.
void initKorvaneResources();
