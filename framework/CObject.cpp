#include "framework/CObject.h"

#include <cstring>

namespace {

// Zero-initialised before any registration runs, so the order in which object
// files initialise does not matter.
const CRuntimeClassRegistration* g_firstRegistration = nullptr;

}  // namespace

const CRuntimeClass CObject::s_runtimeClass = {"CObject", nullptr, nullptr, CRuntimeClass::kNoSchema};

namespace {
const CRuntimeClassRegistration g_objectRegistration(&CObject::s_runtimeClass);
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* runtimeClass)
    : m_class(runtimeClass), m_next(g_firstRegistration)
{
    g_firstRegistration = this;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className) return nullptr;
    // The list holds the latest registration first; the earliest of a name wins.
    const CRuntimeClass* found = nullptr;
    for (const CRuntimeClassRegistration* r = g_firstRegistration; r; r = r->m_next)
        if (std::strcmp(r->m_class->m_lpszClassName, className) == 0) found = r->m_class;
    return found;
}

CObject* CRuntimeClass::CreateObject(const char* className)
{
    const CRuntimeClass* runtimeClass = FromName(className);
    return runtimeClass ? runtimeClass->CreateObject() : nullptr;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return ORV_RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
