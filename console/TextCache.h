// The console's row cache, private to its sources: the log rows drawn once
// into a texture and put over the band each frame (ConsoleRender.cpp).
#pragma once

// The log rows drawn once into a texture the size of the viewport and put
// over the band each frame, redrawn only when what they show changes.
struct ConsoleTextCache {
    unsigned int texture;     // 0: not created yet
    unsigned int framebuffer; // draws into the texture
    int width, height;        // texture size: the viewport it was made for
    int layoutHeight;         // band height the rows were laid out for
    unsigned long long key;   // fingerprint of what was drawn; see TextCacheKey
    bool valid;               // the texture holds the rows of `key`
    bool unavailable;         // no framebuffer objects here: rows drawn every frame
    int redraws;              // times the rows were drawn into the texture
};
