// The generate function's handler under Node against a loopback fake of the model and of the
// project's authentication service, recording every request it gets.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";

import { handleGenerate, notEnabledMessage } from "../handler.mjs";

const userToken = "user-access-token-3b9e";
const functionKey = "function-key-51aa07";
const geminiKey = "gemini-secret-key-8c2f";
const openAiKey = "sk-openai-secret-key-d41e";
// Odd spacing, escapes and non-ASCII text: forwarded byte for byte, not re-serialised.
const prompt = 'Make an app "Grüße" {x}\nline two \\n';
const programBody = Buffer.from(
  `{"contents":[{"parts":[{"text":${JSON.stringify(prompt)}}]}],  "generationConfig":{"temperature":1.0}}`,
);

// A loopback server: /auth/v1/user knows one user; every other path answers from the queue.
async function startFake() {
  const fake = { requests: [], queue: [] };
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const recorded = {
        method: request.method,
        url: request.url,
        headers: request.headers,
        body: Buffer.concat(chunks),
      };
      if (request.url === "/auth/v1/user") {
        const known = request.headers.authorization === `Bearer ${userToken}`;
        response.writeHead(known ? 200 : 401, { "content-type": "application/json" });
        response.end(JSON.stringify(known ? { id: "user-1", role: "authenticated" } : { msg: "bad jwt" }));
        return;
      }
      fake.requests.push(recorded);
      const next = fake.queue.shift() ?? { status: 404, body: "{}" };
      response.writeHead(next.status, { "content-type": next.contentType ?? "application/json" });
      response.end(next.body);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  // Node 18 keeps the client's idle keep-alive connections open on close() otherwise.
  fake.close = () =>
    new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections?.();
    });
  return fake;
}

// Runs the handler with everything written to the console captured.
async function call(env, { key, token, body = programBody, method = "POST" } = {}) {
  const headers = { "content-type": "application/json; charset=utf-8" };
  if (token) headers.authorization = `Bearer ${token}`;
  const query = key === undefined ? "" : `?key=${encodeURIComponent(key)}`;
  const request = new Request(`http://functions.local/generate${query}`, {
    method,
    headers,
    body: method === "POST" ? body : undefined,
  });
  const console_ = {};
  let logged = "";
  for (const name of ["log", "info", "warn", "error", "debug"]) {
    console_[name] = console[name];
    console[name] = (...args) => {
      logged += args.map(String).join(" ") + "\n";
    };
  }
  try {
    const response = await handleGenerate(request, (name) => env[name], fetch);
    const text = await response.text();
    return { status: response.status, type: response.headers.get("content-type"), text, logged };
  } finally {
    Object.assign(console, console_);
  }
}

function geminiEnv(fake, extra = {}) {
  return {
    SUPABASE_URL: fake.url,
    SUPABASE_ANON_KEY: "anon",
    QUELVO_FUNCTION_KEY: functionKey,
    GEMINI_API_KEY: geminiKey,
    QUELVO_GEMINI_BASE_URL: `${fake.url}/proxy/`,
    QUELVO_GEMINI_MODEL: "test-model",
    ...extra,
  };
}

function openAiEnv(fake, extra = {}) {
  return {
    SUPABASE_URL: fake.url,
    QUELVO_FUNCTION_KEY: functionKey,
    QUELVO_MODEL_PROVIDER: "openai",
    QUELVO_OPENAI_BASE_URL: `${fake.url}/v1`,
    QUELVO_OPENAI_API_KEY: openAiKey,
    QUELVO_OPENAI_MODEL: "gpt-test",
    ...extra,
  };
}

function assertSecretsKept(result, secrets) {
  for (const secret of secrets) {
    assert.ok(!result.text.includes(secret), `answer holds ${secret.slice(0, 8)}`);
    assert.ok(!result.logged.includes(secret), `console holds ${secret.slice(0, 8)}`);
  }
  assert.ok(!result.logged.includes("Grüße"), "the prompt reached the console");
}

test("gemini: the body goes on unchanged with the key in the header, the answer comes back as it was", async () => {
  const fake = await startFake();
  try {
    const answer = '{"candidates":[{"content":{"parts":[{"text":"done"}]}}], "usageMetadata":{}}';
    fake.queue.push({ status: 200, body: answer, contentType: "application/json; charset=UTF-8" });
    fake.queue.push({ status: 429, body: '{"error":{"code":429,"message":"Resource exhausted"}}' });

    const byKey = await call(geminiEnv(fake), { key: functionKey });
    assert.equal(byKey.status, 200);
    assert.equal(byKey.text, answer);
    assert.equal(byKey.type, "application/json; charset=UTF-8");
    const byUser = await call(geminiEnv(fake), { token: userToken });
    assert.equal(byUser.status, 429);
    assert.equal(byUser.text, '{"error":{"code":429,"message":"Resource exhausted"}}');

    assert.equal(fake.requests.length, 2);
    for (const sent of fake.requests) {
      assert.equal(sent.method, "POST");
      assert.equal(sent.url, "/proxy/v1beta/models/test-model:generateContent");
      assert.deepEqual(sent.body, programBody);
      assert.equal(sent.headers["x-goog-api-key"], geminiKey);
      assert.equal(sent.headers["content-type"], "application/json; charset=utf-8");
      assert.equal(sent.headers.authorization, undefined);
      // The key in that one header and nowhere else the model could log it.
      const elsewhere = Object.entries(sent.headers).filter(([name]) => name !== "x-goog-api-key");
      assert.ok(!JSON.stringify(elsewhere).includes(geminiKey));
      assert.ok(!sent.url.includes(geminiKey) && !sent.body.includes(geminiKey));
    }
    for (const result of [byKey, byUser]) assertSecretsKept(result, [geminiKey, functionKey, userToken]);
  } finally {
    await fake.close();
  }
});

test("only the function's key or a signed-in user's token gets through", async () => {
  const fake = await startFake();
  try {
    const refused = [
      ["nothing", {}],
      ["a wrong key", { key: "guess" }],
      ["the key's prefix", { key: functionKey.slice(0, -1) }],
      ["an empty key", { key: "" }],
      ["a token the auth service does not know", { token: "forged" }],
    ];
    for (const [what, credentials] of refused) {
      const result = await call(geminiEnv(fake), credentials);
      assert.equal(result.status, 401, what);
      assert.deepEqual(JSON.parse(result.text), {
        code: 401,
        message: "Missing or invalid key for this function",
      });
    }
    // Without a configured function key, an empty key parameter is no match for it.
    const noKey = await call(geminiEnv(fake, { QUELVO_FUNCTION_KEY: undefined }), { key: "" });
    assert.equal(noKey.status, 401);
    assert.equal(fake.requests.length, 0);
  } finally {
    await fake.close();
  }
});

test("503 naming both ways to enable generation when no provider is set up", async () => {
  const fake = await startFake();
  try {
    const cases = [
      ["no Gemini key", geminiEnv(fake, { GEMINI_API_KEY: "" })],
      ["openai without a model", openAiEnv(fake, { QUELVO_OPENAI_MODEL: undefined })],
      ["openai without an address", openAiEnv(fake, { QUELVO_OPENAI_BASE_URL: "" })],
    ];
    for (const [what, env] of cases) {
      const result = await call(env, { key: functionKey });
      assert.equal(result.status, 503, what);
      const { message } = JSON.parse(result.text);
      assert.equal(message, notEnabledMessage);
      assert.ok(message.startsWith("Generation is not enabled on this backend: set GEMINI_API_KEY"));
      assert.ok(message.includes("QUELVO_MODEL_PROVIDER=openai with QUELVO_OPENAI_BASE_URL"));
    }
    const unknown = await call(geminiEnv(fake, { QUELVO_MODEL_PROVIDER: "other" }), { key: functionKey });
    assert.equal(unknown.status, 503);
    assert.match(JSON.parse(unknown.text).message, /must be gemini or openai/);
    assert.equal(fake.requests.length, 0);
  } finally {
    await fake.close();
  }
});

test("openai: a chat completion out, generateContent's shape back", async () => {
  const fake = await startFake();
  try {
    fake.queue.push({
      status: 200,
      body: JSON.stringify({
        id: "chatcmpl-1",
        choices: [{ index: 0, message: { role: "assistant", content: "// File: main.dart\nvoid main() {}" }, finish_reason: "stop" }],
        usage: { prompt_tokens: 7, completion_tokens: 5, total_tokens: 12 },
      }),
    });
    fake.queue.push({ status: 200, body: JSON.stringify({ choices: [{ message: { content: "hi" } }] }) });

    const withKey = await call(openAiEnv(fake), { key: functionKey });
    assert.equal(withKey.status, 200);
    assert.deepEqual(JSON.parse(withKey.text), {
      candidates: [{ content: { parts: [{ text: "// File: main.dart\nvoid main() {}" }], role: "model" } }],
      usageMetadata: { promptTokenCount: 7, candidatesTokenCount: 5, totalTokenCount: 12 },
    });
    // A local model server without a key, and without token counts.
    const keyless = await call(openAiEnv(fake, { QUELVO_OPENAI_API_KEY: "" }), { token: userToken });
    assert.equal(keyless.status, 200);
    assert.deepEqual(JSON.parse(keyless.text).usageMetadata, {
      promptTokenCount: 0,
      candidatesTokenCount: 0,
      totalTokenCount: 0,
    });

    assert.equal(fake.requests.length, 2);
    const [sent, sentWithoutKey] = fake.requests;
    assert.equal(sent.method, "POST");
    assert.equal(sent.url, "/v1/chat/completions");
    assert.equal(sent.headers.authorization, `Bearer ${openAiKey}`);
    assert.equal(sent.headers["x-goog-api-key"], undefined);
    assert.deepEqual(JSON.parse(sent.body), {
      model: "gpt-test",
      messages: [{ role: "user", content: prompt }],
      temperature: 1,
    });
    assert.equal(sentWithoutKey.headers.authorization, undefined);
    assertSecretsKept(withKey, [openAiKey, functionKey]);
  } finally {
    await fake.close();
  }
});

test("openai: an upstream error keeps its status and message, without the key", async () => {
  const fake = await startFake();
  try {
    const cases = [
      [{ status: 401, body: JSON.stringify({ error: { message: `Incorrect API key provided: ${openAiKey}`, type: "invalid_request_error" } }) },
        401, "Incorrect API key provided: [hidden]"],
      [{ status: 404, body: JSON.stringify({ error: "model 'gpt-test' not found" }) }, 404, "model 'gpt-test' not found"],
      [{ status: 503, body: "<html>bad gateway</html>", contentType: "text/html" }, 503, "<html>bad gateway</html>"],
      [{ status: 200, body: JSON.stringify({ object: "list", data: [] }) },
        502, "The model server's answer has no text (choices[0].message.content)"],
    ];
    for (const [upstream, status, message] of cases) {
      fake.queue.push(upstream);
      const result = await call(openAiEnv(fake), { key: functionKey });
      assert.equal(result.status, status, message);
      assert.deepEqual(JSON.parse(result.text), { error: { code: status, message } });
      assertSecretsKept(result, [openAiKey]);
    }
    const noPrompt = await call(openAiEnv(fake), { key: functionKey, body: '{"contents":[]}' });
    assert.equal(noPrompt.status, 400);
    assert.equal(fake.requests.length, cases.length);
  } finally {
    await fake.close();
  }
});

test("an unreachable model is a bad gateway", async () => {
  const fake = await startFake();
  const deadUrl = fake.url;
  await fake.close();
  const live = await startFake();
  try {
    for (const env of [
      geminiEnv(live, { QUELVO_GEMINI_BASE_URL: deadUrl }),
      openAiEnv(live, { QUELVO_OPENAI_BASE_URL: `${deadUrl}/v1` }),
    ]) {
      const result = await call(env, { key: functionKey });
      assert.equal(result.status, 502);
      assert.match(JSON.parse(result.text).message, /^The generative API could not be reached/);
      assertSecretsKept(result, [geminiKey, openAiKey]);
    }
  } finally {
    await live.close();
  }
});
