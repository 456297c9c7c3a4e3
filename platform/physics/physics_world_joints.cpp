// Joints of the 3D physics world: ConfigurableJoint settings turned into
// the library's constraints.
#include "platform/physics/detail/physics_world_impl.h"

namespace platform {

// Keeps one record per registered joint and builds, tears down and rebuilds the constraint behind
// it. Adding a joint only stores a record; the constraint comes from BuildJoint, which leaves the
// record dirty while a body it needs has no record yet. DropConstraint has to run before a rebuild
// and before the record is freed, because the world holds a raw pointer to the constraint the
// record owns. During a step, removal is queued and a change just marks the record dirty.
void PhysicsWorld::Impl::DropConstraint(JointRec& j) {
  if (j.constraint) {
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    if (j.a && j.a->inWorld) j.a->rb->activate(true);
    if (j.b && j.b->inWorld) j.b->rb->activate(true);
  }
  j.a = j.b = nullptr;
  j.dirty = true;
}

// Expects a record without a constraint, since the assignments below would free one the world
// still points to. A disabled joint leaves with dirty cleared, so nothing here asks for another
// try.
void PhysicsWorld::Impl::BuildJoint(JointRec& j) {
  j.dirty = false;
  ConfigurableJoint& cj = *j.joint;
  if (!cj.IsActiveAndEnabled()) return;
  auto* bodyA = cj.Object().GetComponent<Rigidbody>();
  BodyRec* a = bodyA ? bodyA->rec_ : nullptr;
  Rigidbody* bodyB = cj.connectedBody.Get();
  BodyRec* b = bodyB ? bodyB->rec_ : nullptr;
  j.connectedSeen = cj.connectedBody;
  if (!a || (bodyB && !b)) {
    j.dirty = true;  // waits for the bodies to enter the world
    return;
  }
  if (a->shapeDirty) RebuildBody(*a);
  if (b && b->shapeDirty) RebuildBody(*b);
  const Transform& ta = cj.GetTransform();
  // Constraint frames have no scale, so it goes into the anchor: (0, 1, 0) at scale 2 becomes (0,
  // 2, 0).
  glm::vec3 anchorA = cj.anchor * ta.LossyScale();
  glm::vec3 worldAnchor = ta.TransformPoint(cj.anchor);
  glm::quat rotA = ta.Rotation();
  btTransform frameA(btQuaternion::getIdentity(), ToBt(anchorA));
  btTransform frameB;
  if (b) {
    const Transform& tb = bodyB->GetTransform();
    glm::quat invB = glm::inverse(tb.Rotation());
    glm::vec3 pivotB = cj.autoConfigureConnectedAnchor ? invB * (worldAnchor - tb.Position())
                                                       : cj.connectedAnchor * tb.LossyScale();
    // Divided by the scale so that the manual branch above would give the same pivot: 3 at scale 2
    // is stored as 1.5.
    if (cj.autoConfigureConnectedAnchor) cj.connectedAnchor = pivotB / SafeScale(tb.LossyScale());
    // Expressing A's rotation in B's space makes both frames line up in the world at build time,
    // so angles are measured from the present pose.
    frameB = btTransform(ToBt(invB * rotA), ToBt(pivotB));
  } else {
    if (cj.autoConfigureConnectedAnchor) cj.connectedAnchor = worldAnchor;
    frameB = btTransform(ToBt(rotA), ToBt(cj.connectedAnchor));
  }
  btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
  bool ballJoint = cj.xMotion == JointMotion::Locked && cj.yMotion == JointMotion::Locked &&
                   cj.zMotion == JointMotion::Locked && cj.angularXMotion == JointMotion::Free &&
                   cj.angularYMotion == JointMotion::Free && cj.angularZMotion == JointMotion::Free &&
                   cj.angularSpring <= 0 && cj.angularDamper <= 0;
  if (ballJoint) {
    j.constraint = std::make_unique<btPoint2PointConstraint>(*a->rb, rbB, frameA.getOrigin(), frameB.getOrigin());
  } else {
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, rbB, frameA, frameB);
    JointMotion lin[3] = {cj.xMotion, cj.yMotion, cj.zMotion};
    for (int i = 0; i < 3; ++i) {
      float lim = std::abs(cj.linearLimit);
      // Equal limits lock an axis; a lower limit above the upper one, as in 1 and -1, tells the
      // library it is free.
      if (lin[i] == JointMotion::Locked) c->setLimit(i, 0, 0);
      else if (lin[i] == JointMotion::Limited) c->setLimit(i, -lim, lim);
      else c->setLimit(i, 1, -1);
      if (lin[i] != JointMotion::Locked && cj.linearSpring > 0) {
        c->enableSpring(i, true);
        c->setStiffness(i, cj.linearSpring);
        c->setDamping(i, cj.linearDamper);
        c->setEquilibriumPoint(i, 0);
      }
    }
    JointMotion ang[3] = {cj.angularXMotion, cj.angularYMotion, cj.angularZMotion};
    float lo[3] = {glm::radians(cj.lowAngularXLimit), -glm::radians(std::abs(cj.angularYLimit)),
                   -glm::radians(std::abs(cj.angularZLimit))};
    float hi[3] = {glm::radians(cj.highAngularXLimit), glm::radians(std::abs(cj.angularYLimit)),
                   glm::radians(std::abs(cj.angularZLimit))};
    for (int i = 0; i < 3; ++i) {
      // Axes 3 to 5 are the angular ones. Sorting accepts X limits given in reverse: low 20 and
      // high -10 become -10 to 20 degrees, in radians.
      if (ang[i] == JointMotion::Locked) c->setLimit(3 + i, 0, 0);
      else if (ang[i] == JointMotion::Limited) c->setLimit(3 + i, std::min(lo[i], hi[i]), std::max(lo[i], hi[i]));
      else c->setLimit(3 + i, 1, -1);
      if (ang[i] != JointMotion::Locked && cj.angularSpring > 0) {
        c->enableSpring(3 + i, true);
        c->setStiffness(3 + i, cj.angularSpring);
        c->setDamping(3 + i, cj.angularDamper);
        c->setEquilibriumPoint(3 + i, 0);
      }
    }
    j.constraint = std::move(c);
  }
  j.a = a;
  j.b = b;
  // The second argument turns off collisions between the two linked bodies.
  world.addConstraint(j.constraint.get(), true);
  a->rb->activate(true);
}

void PhysicsWorld::AddJoint(ConfigurableJoint& j) {
  if (j.rec_) return;
  auto rec = std::make_unique<detail::JointRec>();
  rec->joint = &j;
  rec->ref = Ref<ConfigurableJoint>(&j);
  j.rec_ = rec.get();
  impl_->joints.push_back(std::move(rec));
  // Built at the next step (or query), once the fields set right after
  // adding the joint are in place.
}

void PhysicsWorld::RemoveJoint(ConfigurableJoint& j) {
  detail::JointRec* r = j.rec_;
  if (!r) return;
  if (impl_->stepping) {
    // The queued call holds a Ref because the joint may be gone by then, and it leaves alone a
    // joint that was enabled again in the meantime.
    Ref<ConfigurableJoint> ref(&j);
    impl_->queue.push_back([this, ref] {
      if (ConfigurableJoint* x = ref.Get(); x && !x->IsActiveAndEnabled()) RemoveJoint(*x);
    });
    return;
  }
  impl_->DropConstraint(*r);
  j.rec_ = nullptr;
  std::erase_if(impl_->joints, [&](auto& p) { return p.get() == r; });
}

void PhysicsWorld::JointChanged(ConfigurableJoint& j) {
  if (!j.rec_) return;
  if (impl_->stepping) {
    j.rec_->dirty = true;
    return;
  }
  impl_->DropConstraint(*j.rec_);
  impl_->BuildJoint(*j.rec_);
}

}  // namespace platform
