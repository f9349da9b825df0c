// The audio listener on a started audio manager over the real kit: the update mode a rigid body
// decides (through a fake physics interface), the kit listener it sets, the active listener of
// several, the zero axis, and the extension property records.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"

namespace
{
// Checks which of the two update calls sends a listener's data to the kit, what data arrives
// there, and which listener the manager treats as active. The fixture enables listeners by hand
// and tells the update paths apart by counting logged kit calls before and after each one. Its
// fake bodies must be in place before a listener's first update, because that update fixes the
// mode. The last test needs no manager or kit and works on a plain list of extension property
// records.
class AudioListenerTest : public AudioTest::SoundTestFixture
{
protected:
    // The enabled state is updated by hand after the component is added; the same call with false
    // later takes the listener out of the running for active listener.
    AudioListener* AddListener(GameObject& go)
    {
        AudioListener* listener = Make<AudioListener>(ClassType::AudioListener);
        go.AddComponentInternal(listener);
        listener->UpdateEnabledState(go.IsActive());
        return listener;
    }
    // Counts over the whole log, so a caller takes the number before a step and compares the
    // difference.
    int ListenerCalls() const
    {
        const std::vector<std::string> names = m_Kit.NamesSince(0);
        return static_cast<int>(std::count(names.begin(), names.end(), "set3DListenerAttributes"));
    }

    // The game objects listed in its bodies count as having a rigid body.
    AudioTest::FakeBodies m_Physics;
};

TEST_F(AudioListenerTest, ARigidBodyOnAnAncestorMakesTheListenerFollowTheFixedStepForGood)
{
    struct Case
    {
        const char* name;
        bool parentHasBody;
        AudioListener::UpdateMode mode;
    };
    const Case cases[] = {
        {"a parent with a body", true, AudioListener::kUpdateModeFixedStep},
        {"no body", false, AudioListener::kUpdateModeFrame},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* parent = MakeGameObject("Rig");
        GameObject* head = MakeGameObject("Head");
        Parent(*head, *parent);
        m_Physics.bodies.clear();
        if (c.parentHasBody)
            m_Physics.bodies.push_back(parent);
        AudioListener* listener = AddListener(*head);
        ASSERT_EQ(m_Manager->GetActiveListener(), listener);
        // Enabling alone decides nothing; the mode stays open until the first update looks for a
        // body.
        EXPECT_EQ(listener->GetUpdateMode(), AudioListener::kUpdateModeUndecided);

        const bool fixed = c.mode == AudioListener::kUpdateModeFixedStep;
        int before = ListenerCalls();
        listener->AudioUpdate();
        // With a body on the parent, this first frame update settles the mode but sends nothing,
        // and the fixed update below sends once. Without a body the counts are 1 and then 0.
        EXPECT_EQ(ListenerCalls() - before, fixed ? 0 : 1);
        before = ListenerCalls();
        listener->AudioFixedUpdate();
        EXPECT_EQ(ListenerCalls() - before, fixed ? 1 : 0);
        EXPECT_EQ(listener->GetUpdateMode(), c.mode);

        // The body comes or goes later: the mode stays.
        if (c.parentHasBody)
            m_Physics.bodies.clear();
        else
            m_Physics.bodies.push_back(parent);
        listener->AudioUpdate();
        listener->AudioFixedUpdate();
        EXPECT_EQ(listener->GetUpdateMode(), c.mode);
        listener->UpdateEnabledState(false);
    }
}

TEST_F(AudioListenerTest, TheKitListenerGetsThePositionVelocityAndAxesAndTheLastEnabledListenerIsActive)
{
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    AudioListener* a = AddListener(*first);
    AudioListener* b = AddListener(*second);
    EXPECT_EQ(m_Manager->GetActiveListener(), b);
    b->UpdateEnabledState(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), a);
    b->UpdateEnabledState(true);
    EXPECT_EQ(m_Manager->GetActiveListener(), b);
    a->UpdateEnabledState(false);
    b->UpdateEnabledState(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);

    // A listener scaled to nothing along its forward axis, moved after it was enabled.
    Transform& transform = *first->QueryTransform();
    // The zero z scale leaves the forward axis without length, so it must reach the kit as exact
    // zeros and not as the NaN a plain normalisation would give. The y scale of 2 shows that up is
    // still brought to length 1.
    transform.SetLocalScale(Vector3f(2.0f, 2.0f, 0.0f));
    a->UpdateEnabledState(true);
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    a->AudioUpdate();
    AudioKitVector position{}, velocity{}, forward{}, up{};
    ASSERT_EQ(m_System->get3DListenerAttributes(0, &position, &velocity, &forward, &up), AUDIOKIT_OK);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_EQ(forward.x, 0.0f);
    EXPECT_EQ(forward.y, 0.0f);
    EXPECT_EQ(forward.z, 0.0f);
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    // The velocity is the step's move times the time manager's inverse step (none here: 0).
    EXPECT_EQ(a->GetPreviousPosition().y, 2.0f);
    a->UpdateEnabledState(false);
}

TEST(AudioExtensionPropertiesTest, ReadsOutsideTheRangeGiveZeroAndClearingReplacesByTheLast)
{
    AudioExtensionProperties properties;
    properties.Add({1, 11, 0.5f}); // A1
    properties.Add({2, 21, 1.5f}); // B1
    properties.Add({1, 12, 2.5f}); // A2
    properties.Add({2, 22, 3.5f}); // B2
    // Four records have indices 0 to 3, so these are one below the range and one past its end.
    for (int index : {-1, 4})
    {
        EXPECT_EQ(properties.ReadExtensionName(index), 0);
        EXPECT_EQ(properties.ReadPropertyName(index), 0);
        EXPECT_EQ(properties.ReadPropertyValue(index), 0.0f);
    }
    // Removal fills the gap with the last record and tests that slot again: A1 B1 A2 B2 becomes B2
    // B1 A2, then B2 B1. The order therefore changes, and 22 comes before 21.
    properties.Clear(1);
    ASSERT_EQ(properties.GetCount(), 2);
    EXPECT_EQ(properties.ReadPropertyName(0), 22);
    EXPECT_EQ(properties.ReadPropertyName(1), 21);
    EXPECT_EQ(properties.ReadPropertyValue(1), 1.5f);
}
} // namespace
