/*
 * Checks that CenterForm puts a form in the middle of a screen of a given size, exactly and
 * without rounding. Top is (screen height − form height) / 2 and Left is (screen width − form
 * width) / 2. For example, (11520 − 3000) / 2 = 4260 and (15360 − 4000) / 2 = 5680; (8000 − 4001)
 * / 2 gives 1999.5. A form larger than the screen gets negative values, such as (3000 − 5000) / 2
 * = −1000.
 */
#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/forms/Form.h"
#include "platform/forms/Testing.h"

#include <gtest/gtest.h>

namespace {

struct CenterCase {
    float screenWidth, screenHeight, formWidth, formHeight;
    float top, left;
};

class CenterFormTest : public ::testing::TestWithParam<CenterCase> {
protected:
    // Puts the test screen size and forms back between cases.
    void TearDown() override { forms::testing::reset(); }
};

TEST_P(CenterFormTest, PlacesTheFormInTheMiddleWithoutRounding)
{
    const CenterCase c = GetParam();
    forms::testing::setScreenSize(c.screenWidth, c.screenHeight);
    auto form = std::make_shared<forms::Form>();
    form->setWidth(c.formWidth);
    form->setHeight(c.formHeight);

    modVedivad::CenterForm(*form);

    // Exact float comparison works here because every expected value is a whole number or a half,
    // and both are held exactly.
    EXPECT_EQ(form->Top(), c.top);
    EXPECT_EQ(form->Left(), c.left);
    form->Unload();
}

INSTANTIATE_TEST_SUITE_P(Cases, CenterFormTest,
                         ::testing::Values(CenterCase{15360, 11520, 4000, 3000, 4260, 5680},
                                           CenterCase{8000, 8000, 4000, 4001, 1999.5f, 2000},
                                           // larger than the screen: nothing is clamped
                                           CenterCase{3000, 3000, 4000, 5000, -1000, -500}));

} // namespace
