// Pop-up windows read in the middle of a screen's reading (the imputation,
// the income of a withholding, last year's value, a NIF): the keys the
// outer reading had bound are kept and put back afterwards, and Esc closes
// only the window.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/frontend.h"
#include "kit/context.h"

namespace qdx {

// The handlers of some keys as they stand, put back when the guard goes.
class TeclasGuardadas {
public:
    TeclasGuardadas(Qdx& q, std::initializer_list<int> teclas) : q_(q) {
        for (int k : teclas) {
            const KeyHandler* h = q.con.keyboard.handler(k);
            antes_.emplace_back(k, h ? *h : KeyHandler{});
        }
    }
    ~TeclasGuardadas() {
        for (auto& [k, h] : antes_) q_.con.keyboard.setKey(k, h);
    }
    TeclasGuardadas(const TeclasGuardadas&) = delete;
    TeclasGuardadas& operator=(const TeclasGuardadas&) = delete;

private:
    Qdx& q_;
    std::vector<std::pair<int, KeyHandler>> antes_;
};

// Reads the fields queued so far with Esc ending the reading; the outer
// reading's Esc is bound again afterwards.  False when Esc was pressed.
inline bool leeVentana(Qdx& q) {
    TeclasGuardadas guarda(q, {key::Esc});
    bool esc = false;
    q.con.keyboard.setKey(key::Esc, [&q, &esc](Console&) {
        esc = true;
        q.con.entry.clearGets();
    });
    q.con.entry.read();
    return !esc;
}

}  // namespace qdx
