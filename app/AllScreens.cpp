/*
 * Calls the registration functions of six subsystems one after another; main hands this function
 * to startProgram as a callback and does not call it itself.
 */
#include "app/AllScreens.h"

#include "admin/RegisterAdminScreens.h"
#include "consultation/RegisterConsultationScreens.h"
#include "messages/RegisterMessageScreens.h"
#include "registrations/RegisterRegistrationScreens.h"
#include "restrictions/RegisterRestrictionScreens.h"
#include "statistics/RegisterStatisticsScreens.h"

namespace caldrin {

void registerAllScreens()
{
    registerAdminScreens();
    registerRegistrationScreens();
    registerRestrictionScreens();
    registerConsultationScreens();
    registerStatisticsScreens();
    registerMessageScreens();
}

} // namespace caldrin
