// Start-up of the engine's outputs: registers the audio and video render
// threads with the thread registry and makes the video shaders available
// as resources (":/shapes.vert", ":/shapes.frag"; the engine is a static
// library, so its resources are pulled in here). Call after EngineInit.
#pragma once

void EngineOutputInit();
