/*
 * Registers the render thread kinds, loads the shader resources and arranges the exit behaviour.
 */
#include "engineoutputinit.h"

#include "audiorenderthread.h"
#include "playerexit.h"
#include "threadmanager.h"
#include "videorenderthread.h"

#include <QtGlobal>

// Q_INIT_RESOURCE has to be used at global namespace scope, so it sits in this free helper.
static void InitShaderResources() {
    Q_INIT_RESOURCE(engineoutput);
}

void EngineOutputInit() {
    InitShaderResources();
    ThreadManager* tm = ThreadManager::GetInstance();
    tm->RegisterType(THREAD_VIDEODECODE, &ThreadManager::Construct<CVideoRenderThread>);
    tm->RegisterType(THREAD_AUDIODECODE, &ThreadManager::Construct<CAudioRenderThread>);
    PlayerExit::EndAtOnceOnExit();
}
