// Private to the physics layer: the library's contact solver with its work
// arrays reserved up front. The arrays grow to the largest step seen and
// keep that size; left to grow on their own they did so in the middle of a
// strike, when a piñata's bricks and coins meet a few thousand times in one
// step, copying every constraint of the step within one frame.
#pragma once
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace platform::detail {

class ReservedSolver : public btSequentialImpulseConstraintSolver {
 public:
  // About 2 MB: room for a full piñata's strike without growing.
  static constexpr int kContacts = 4096;
  static constexpr int kBodies = 1024;

  ReservedSolver() {
    m_tmpSolverBodyPool.reserve(kBodies);
    m_tmpSolverContactConstraintPool.reserve(kContacts);
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * kContacts);
    m_orderTmpConstraintPool.reserve(kContacts);
    m_orderFrictionConstraintPool.reserve(2 * kContacts);
  }
};

}  // namespace platform::detail
