/*
 * Keeps one host pointer, not owned, and answers with a default host while it is null.
 */
#include "imageview/ImageDocHost.h"

namespace {

CImageDocHost* g_host = nullptr;

}  // namespace

CImageDocHost* SetImageDocHost(CImageDocHost* host)
{
    CImageDocHost* previous = g_host;
    g_host = host;
    return previous;
}

CImageDocHost& ImageDocHost()
{
    static CImageDocHost none;
    return g_host ? *g_host : none;
}
