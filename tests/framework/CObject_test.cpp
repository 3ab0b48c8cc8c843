#include "framework/CObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A three-level family, plus a class whose declared base skips its C++ base,
// as a class may name CObject as its base while deriving from something else.
class CAnimal : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CAnimal)
};
class CDog : public CAnimal {
    ORV_DECLARE_RUNTIME_CLASS(CDog)
public:
    int m_legs = 4;
};
class CPuppy : public CDog {
    ORV_DECLARE_RUNTIME_CLASS(CPuppy)
protected:
    CPuppy() = default;  // creation by name still reaches a protected constructor
};
class CRobotDog : public CDog {
    ORV_DECLARE_RUNTIME_CLASS(CRobotDog)
};
class CPlain : public CObject {};  // no runtime class of its own

}  // namespace

ORV_IMPLEMENT_RUNTIME_CLASS(CAnimal, CObject)
ORV_IMPLEMENT_CREATABLE_CLASS(CDog, CAnimal)
ORV_IMPLEMENT_SERIAL_CLASS(CPuppy, CDog, 3)
ORV_IMPLEMENT_CREATABLE_CLASS(CRobotDog, CObject)

namespace {

TEST(RuntimeClass, IsKindOfFollowsTheDeclaredChain)
{
    std::unique_ptr<CObject> puppy(CRuntimeClass::CreateObject("CPuppy"));
    ASSERT_TRUE(puppy);
    EXPECT_STREQ(puppy->GetRuntimeClass()->m_lpszClassName, "CPuppy");
    EXPECT_TRUE(puppy->IsKindOf(ORV_RUNTIME_CLASS(CPuppy)));
    EXPECT_TRUE(puppy->IsKindOf(ORV_RUNTIME_CLASS(CDog)));
    EXPECT_TRUE(puppy->IsKindOf(ORV_RUNTIME_CLASS(CAnimal)));
    EXPECT_TRUE(puppy->IsKindOf(ORV_RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(puppy->IsKindOf(ORV_RUNTIME_CLASS(CRobotDog)));

    const CDog dog;
    EXPECT_TRUE(dog.IsKindOf(ORV_RUNTIME_CLASS(CAnimal)));
    EXPECT_FALSE(dog.IsKindOf(ORV_RUNTIME_CLASS(CPuppy)));  // not downwards
    EXPECT_FALSE(dog.IsKindOf(nullptr));

    // Declared base CObject: not a CDog for IsKindOf, although it is one in C++.
    const CRobotDog robot;
    EXPECT_FALSE(robot.IsKindOf(ORV_RUNTIME_CLASS(CDog)));
    EXPECT_TRUE(robot.IsKindOf(ORV_RUNTIME_CLASS(CObject)));

    // A class without its own declaration answers with its nearest declared one.
    const CPlain plain;
    EXPECT_STREQ(plain.GetRuntimeClass()->m_lpszClassName, "CObject");
    EXPECT_EQ(ORV_RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
}

TEST(RuntimeClass, CreationByName)
{
    std::unique_ptr<CObject> dog(CRuntimeClass::CreateObject("CDog"));
    ASSERT_TRUE(dog);
    ASSERT_EQ(dog->GetRuntimeClass(), ORV_RUNTIME_CLASS(CDog));
    EXPECT_EQ(dynamic_cast<CDog&>(*dog).m_legs, 4);  // built by its constructor

    EXPECT_EQ(CRuntimeClass::FromName("CAnimal"), ORV_RUNTIME_CLASS(CAnimal));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), ORV_RUNTIME_CLASS(CObject));
    EXPECT_EQ(ORV_RUNTIME_CLASS(CPuppy)->m_wSchema, 3u);
    EXPECT_EQ(ORV_RUNTIME_CLASS(CDog)->m_wSchema, CRuntimeClass::kNoSchema);

    // Known but not creatable, unknown, wrong case, null: nothing is made.
    EXPECT_EQ(CRuntimeClass::CreateObject("CAnimal"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CObject"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CCat"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("cdog"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(""), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CCat"), nullptr);
}

}  // namespace
