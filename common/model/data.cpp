/*
 * Gives the base holder a parentless QObject and a default destructor.
 */
#include "data.h"

CData::CData() : QObject(nullptr) {}

CData::~CData() = default;
