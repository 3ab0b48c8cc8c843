#pragma once
// The root of the framework's class family, with runtime classes: every class
// that declares one can be asked for its name and declared base (IsKindOf), and a
// creatable class can be made from its name alone, as the device data file names
// the device class to create by its text.
//
// The declared base is stated in the IMPLEMENT macro and may differ from the C++
// base: IsKindOf follows the declared chain.
//
//   class CDevice : public CObject, ... {
//       ORV_DECLARE_RUNTIME_CLASS(CDevice)
//   };
//   ORV_IMPLEMENT_SERIAL_CLASS(CDevice, CObject, 1)       // in CDevice.cpp
//
// The DECLARE macro goes first in the class body; what follows it is private.
//
// A class registers under its name when its object file is part of the program;
// a class that nothing else references must be linked in explicitly.

#include "framework/Types.h"

class CArchive;
class CObject;

struct CRuntimeClass {
    static constexpr UINT kNoSchema = 0xFFFF;

    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;  // null only for CObject
    CObject* (*m_pfnCreateObject)();    // null when the class is not creatable
    UINT m_wSchema;                     // archive schema, kNoSchema when not serialisable

    // A new object owned by the caller, or null when the class is not creatable.
    CObject* CreateObject() const;
    // This class or one it declares as a base, at any depth.
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // The registered class of exactly this name (case-sensitive), or null.
    static const CRuntimeClass* FromName(const char* className);
    // A new object of the registered class of that name, or null when there is no
    // such class or it is not creatable.
    static CObject* CreateObject(const char* className);
};

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Nothing to archive at this level.
    virtual void Serialize(CArchive& archive);

    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

    static const CRuntimeClass s_runtimeClass;

protected:
    CObject() = default;
    // Protected, so that no object is copied through a CObject reference.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Links a runtime class into the by-name registry during static initialisation.
class CRuntimeClassRegistration {
public:
    explicit CRuntimeClassRegistration(const CRuntimeClass* runtimeClass);

private:
    friend struct CRuntimeClass;
    const CRuntimeClass* m_class;
    const CRuntimeClassRegistration* m_next;
};

#define ORV_RUNTIME_CLASS(className) (&className::s_runtimeClass)

#define ORV_DECLARE_RUNTIME_CLASS(className)                                                                           \
public:                                                                                                                \
    static const CRuntimeClass s_runtimeClass;                                                                         \
    const CRuntimeClass* GetRuntimeClass() const override;                                                             \
    static CObject* OrvCreateObject();                                                                                 \
                                                                                                                       \
private:

#define ORV_RUNTIME_CLASS_CONCAT_(a, b) a##b
#define ORV_RUNTIME_CLASS_CONCAT(a, b) ORV_RUNTIME_CLASS_CONCAT_(a, b)

#define ORV_IMPLEMENT_RUNTIME_CLASS_(className, baseName, create, schema)                                              \
    const CRuntimeClass className::s_runtimeClass = {#className, ORV_RUNTIME_CLASS(baseName), create, schema};         \
    const CRuntimeClass* className::GetRuntimeClass() const { return ORV_RUNTIME_CLASS(className); }                   \
    namespace {                                                                                                        \
    const CRuntimeClassRegistration ORV_RUNTIME_CLASS_CONCAT(orvRuntimeClassRegistration_,                             \
                                                             __LINE__)(ORV_RUNTIME_CLASS(className));                  \
    }

// Name and declared base only: IsKindOf, no creation.
#define ORV_IMPLEMENT_RUNTIME_CLASS(className, baseName)                                                               \
    ORV_IMPLEMENT_RUNTIME_CLASS_(className, baseName, nullptr, CRuntimeClass::kNoSchema)

// Also creatable by name, through the class's default constructor.
#define ORV_IMPLEMENT_CREATABLE_CLASS(className, baseName)                                                             \
    CObject* className::OrvCreateObject() { return new className; }                                                    \
    ORV_IMPLEMENT_RUNTIME_CLASS_(className, baseName, &className::OrvCreateObject, CRuntimeClass::kNoSchema)

// Creatable and archived with the given schema number.
#define ORV_IMPLEMENT_SERIAL_CLASS(className, baseName, schema)                                                        \
    CObject* className::OrvCreateObject() { return new className; }                                                    \
    ORV_IMPLEMENT_RUNTIME_CLASS_(className, baseName, &className::OrvCreateObject, schema)
