// Start-up of the engine's outputs: registers the audio and video render
// threads with the thread registry and makes the video shaders available
// as resources (":/shapes.vert", ":/shapes.frag"; the engine is a static
// library, so its resources are pulled in here), and has an end of the
// process through exit() stop the render threads first and end the player
// at once (PlayerExit::EndAtOnceOnExit). Call after EngineInit.
#pragma once

void EngineOutputInit();
