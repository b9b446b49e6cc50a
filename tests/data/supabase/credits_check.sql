-- Checks the charging functions after rules_check.sql (its helpers and users): only the service
-- role may call them, a user cannot raise the own credits or read the calls, a charge never goes
-- below zero, free calls come with paid ones and are capped, a refund gives a call back whole,
-- and every call counts towards the rate limit.
reset role;
create function quelvo_test.expect(what text, got text, expected text) returns void
language plpgsql as $$
begin
    if got is distinct from expected then
        raise exception 'CHECK FAILED (%): % instead of %', what, got, expected;
    end if;
end
$$;
grant execute on function quelvo_test.expect(text, text, text) to service_role;

insert into auth.users (id, email, created_at) values
    ('55555555-5555-4555-8555-555555555555', 'erin@example.com', now() - interval '1 day'),
    ('66666666-6666-4666-8666-666666666666', 'frank@example.com', now() - interval '1 day');
insert into public.profiles (id, full_name, plan, credits) values
    ('55555555-5555-4555-8555-555555555555', 'Erin', 'Free', 5),
    ('66666666-6666-4666-8666-666666666666', 'Frank', 'Free', 1);

select quelvo_test.rows('the apiUrl row holds no key',
    $$select 1 from public."Important" where name = 'apiUrl' and value not like '%?%' and value not ilike '%key%'$$, 1);
select quelvo_test.rows('the backend says it charges',
    $$select 1 from public."Important" where name = 'creditsCharged' and value = 'server'$$, 1);

-- Frank, signed in.
set role authenticated;
select set_config('request.jwt.claims', '{"sub":"66666666-6666-4666-8666-666666666666","role":"authenticated"}', false);
select quelvo_test.refused('a user charges', $$select public.charge_credit('66666666-6666-4666-8666-666666666666', 'solve')$$, '42501');
select quelvo_test.refused('a user refunds', $$select public.refund_credit('66666666-6666-4666-8666-666666666666')$$, '42501');
select quelvo_test.refused('a user raises the own credits', $$update public.profiles set credits = 50 where id = '66666666-6666-4666-8666-666666666666'$$, '42501');
select quelvo_test.refused('a user reads the calls', $$select * from public.generate_calls$$, '42501');
select quelvo_test.rows('frank reads his configuration', $$select name from public."Important" where name = 'creditsCharged'$$, 1);

set role anon;
select set_config('request.jwt.claims', '{"role":"anon"}', false);
select quelvo_test.refused('anonymous charges', $$select public.charge_credit('66666666-6666-4666-8666-666666666666')$$, '42501');
select quelvo_test.refused('anonymous refunds', $$select public.refund_credit('66666666-6666-4666-8666-666666666666')$$, '42501');

-- The function, with the service role.
set role service_role;
select quelvo_test.expect('the last credit', public.charge_credit('66666666-6666-4666-8666-666666666666', 'generate', 30, 2), 'charged');
select quelvo_test.expect('none left', public.charge_credit('66666666-6666-4666-8666-666666666666', 'update', 30, 2), 'insufficient_credits');
select quelvo_test.expect('no operation named is paid', public.charge_credit('66666666-6666-4666-8666-666666666666', null, 30, 2), 'insufficient_credits');
select quelvo_test.rows('never below zero', $$select 1 from public.profiles where id = '66666666-6666-4666-8666-666666666666' and credits = 0$$, 1);
select public.refund_credit('66666666-6666-4666-8666-666666666666');
select quelvo_test.rows('refunded', $$select 1 from public.profiles where id = '66666666-6666-4666-8666-666666666666' and credits = 1$$, 1);
-- The refunded call no longer counts as paid: no free call comes with it.
select quelvo_test.expect('a refunded call brings no free one', public.charge_credit('66666666-6666-4666-8666-666666666666', 'solve', 30, 2), 'free_calls_used_up');
select quelvo_test.expect('paid again', public.charge_credit('66666666-6666-4666-8666-666666666666', 'generate', 30, 2), 'charged');
select quelvo_test.expect('solve is free', public.charge_credit('66666666-6666-4666-8666-666666666666', 'solve', 30, 2), 'free');
select quelvo_test.expect('add backend is free', public.charge_credit('66666666-6666-4666-8666-666666666666', 'add-backend', 30, 2), 'free');
select quelvo_test.expect('free calls capped', public.charge_credit('66666666-6666-4666-8666-666666666666', 'solve', 30, 2), 'free_cap_reached');
select quelvo_test.rows('free calls cost nothing', $$select 1 from public.profiles where id = '66666666-6666-4666-8666-666666666666' and credits = 0$$, 1);
-- Three calls counted this minute (the refused ones are not): a limit of three stops the next.
select quelvo_test.expect('rate limited', public.charge_credit('66666666-6666-4666-8666-666666666666', 'generate', 3, 100), 'rate_limited');
select quelvo_test.rows('no charge past the limit', $$select 1 from public.profiles where id = '66666666-6666-4666-8666-666666666666' and credits = 0$$, 1);
reset role;

-- Free calls belong to paid work: ten per paid call of the last 30 days (both numbers are
-- arguments), none for a user who never paid.
insert into auth.users (id, email, created_at) values
    ('77777777-7777-4777-8777-777777777777', 'gina@example.com', now() - interval '40 days');
insert into public.profiles (id, full_name, plan, credits) values
    ('77777777-7777-4777-8777-777777777777', 'Gina', 'Free', 20);
set role service_role;
select quelvo_test.expect('never paid', public.charge_credit('77777777-7777-4777-8777-777777777777', 'solve'), 'free_calls_used_up');
reset role;
insert into public.generate_calls (user_id, called_at, free) values
    ('77777777-7777-4777-8777-777777777777', now() - interval '31 days', false);
set role service_role;
select quelvo_test.expect('a paid call 31 days ago is gone', public.charge_credit('77777777-7777-4777-8777-777777777777', 'solve'), 'free_calls_used_up');
reset role;
insert into public.generate_calls (user_id, called_at, free) values
    ('77777777-7777-4777-8777-777777777777', now() - interval '29 days', false);
set role service_role;
select quelvo_test.expect('free call ' || n, public.charge_credit('77777777-7777-4777-8777-777777777777', 'solve'), 'free')
from generate_series(1, 10) as n;
select quelvo_test.expect('the eleventh', public.charge_credit('77777777-7777-4777-8777-777777777777', 'add-backend'), 'free_calls_used_up');
-- A free call the model did not answer gives its place back.
select public.refund_credit('77777777-7777-4777-8777-777777777777', 'solve');
select quelvo_test.rows('a refunded free call costs no credit', $$select 1 from public.profiles where id = '77777777-7777-4777-8777-777777777777' and credits = 20$$, 1);
select quelvo_test.expect('its place given back', public.charge_credit('77777777-7777-4777-8777-777777777777', 'solve'), 'free');
select quelvo_test.expect('two per paid call', public.charge_credit('77777777-7777-4777-8777-777777777777', 'solve', 30, 100, 2, 30), 'free_calls_used_up');
select quelvo_test.expect('twenty per paid call', public.charge_credit('77777777-7777-4777-8777-777777777777', 'solve', 30, 100, 20, 30), 'free');
reset role;
