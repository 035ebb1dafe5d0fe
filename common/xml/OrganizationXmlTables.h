#pragma once
// What the organisation's reading and printing tables share: a member pointer's class and field
// types, and the code of a document that cannot be read or written at all.

namespace orgxml {

constexpr int kFailed = -1;  // no root, missing rights, failed device channel, too deep

template <class T>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
    using Class = C;
    using Field = F;
};
template <auto M>
using ClassOf = typename MemberOf<decltype(M)>::Class;
template <auto M>
using FieldOf = typename MemberOf<decltype(M)>::Field;

}  // namespace orgxml
